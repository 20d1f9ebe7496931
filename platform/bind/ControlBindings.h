#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TBindSource;
class TDataSetFollower;
class TDataTable;

// Binds one control to one field of a data source's current row: the control shows the field (the edit
// buffer while the row is edited) and writes what the user enters back into the field, which puts the
// table into the edit state. A control of a joined field is read-only; a control is disabled while its
// table has no row and none is being inserted, so that it never starts a row by itself.
class TLinkControlToField : public QObject
{
    Q_OBJECT

public:
    using TRead = std::function<QVariant()>;
    using TShow = std::function<void(const QVariant&)>;

    TLinkControlToField(TBindSource* ASource, const QString& AFieldName, QWidget* AControl, TRead ARead,
                        TShow AShow, QObject* AParent);

    // Writes the control's value into the field when it differs from the field's (an empty text and no
    // value do not differ).
    void Write();
    // Shows the field's value in the control.
    void Show();
    // The table the control shows; none while its source holds none.
    TDataTable* Table() const;
    const QString& FieldName() const { return FFieldName; }
    // An inactive link neither shows the field nor writes it.
    void SetActive(bool AActive);
    bool Active() const { return FActive; }

private:
    QString FFieldName;
    QPointer<QWidget> FControl;
    TRead FRead;
    TShow FShow;
    TDataSetFollower* FFollower = nullptr;
    bool FShowing = false;
    bool FWriting = false;
    bool FActive = true;
};

// Every control writes as the user changes it: edits and memos with each keystroke (so the row is in the
// edit state from the first one, and whatever acts on the table next, a navigator button, another row in
// the list, a page switch, finds the text in the row), check boxes, date edits and combo boxes at once. An
// empty text is no value: a field left empty that held none changes nothing, and a field emptied holds
// none. A lookup combo box lists the rows of another data source by ADisplayField and writes the chosen
// row's id.
TLinkControlToField* BindEdit(TBindSource* ASource, const QString& AFieldName, QLineEdit* AEdit);
TLinkControlToField* BindMemo(TBindSource* ASource, const QString& AFieldName, QPlainTextEdit* AMemo);
TLinkControlToField* BindCheckBox(TBindSource* ASource, const QString& AFieldName, QCheckBox* ACheckBox);
TLinkControlToField* BindDateEdit(TBindSource* ASource, const QString& AFieldName, QDateTimeEdit* ADateEdit);
// A combo box of fixed texts writes the chosen text; a value that is none of them (case ignored) shows no
// choice.
TLinkControlToField* BindTextCombo(TBindSource* ASource, const QString& AFieldName, QComboBox* ACombo);
TLinkControlToField* BindLookupCombo(TBindSource* ASource, const QString& AFieldName, QComboBox* ACombo,
                                     TBindSource* ALookup, const QString& ADisplayField);
