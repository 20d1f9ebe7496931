/*
 * Connects Qt input controls to fields of a data source's current row through TLinkControlToField.
 * Each link follows its source with a TDataSetFollower and calls Show whenever the table resets, a
 * row changes, the cursor moves or the state changes. The Bind functions wire a control signal to
 * Write, so data flows from the table through FShow into the control, and from the control through
 * FRead into SetValue. The flags FShowing and FWriting keep these two directions from setting each
 * other off, and FActive switches both off. Each link is a child of its control and is destroyed
 * with it.
 */
#include "platform/bind/ControlBindings.h"

#include "platform/bind/BindSource.h"
#include "platform/bind/DataSetFollower.h"
#include "platform/data/DataTable.h"
#include "util/HandlerGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <memory>

namespace {

bool isEmptyText(const QVariant& AValue)
{
    // Only a string value that is empty counts. A null QVariant, or an empty value of another
    // type, is not empty text here.
    return AValue.typeId() == QMetaType::QString && AValue.toString().isEmpty();
}

void refillLookup(QComboBox* ACombo, TDataTable* ALookup, const QString& ADisplayField)
{
    // Signals are blocked so that clearing and refilling emit no index changes while the list is
    // rebuilt.
    const QSignalBlocker quiet(ACombo);
    ACombo->clear();
    if (!ALookup || !ALookup->Active())
        return;
    // Each item shows the display field and keeps the row's id as item data, which the lookup link
    // writes and looks up with findData.
    const int display = ALookup->FieldIndex(ADisplayField);
    const int key = ALookup->FieldIndex(QStringLiteral("id"));
    for (int row = 0; row < ALookup->RecordCount(); ++row)
        ACombo->addItem(ALookup->ValueAt(row, display).toString(), ALookup->ValueAt(row, key));
}

} // namespace

TLinkControlToField::TLinkControlToField(TBindSource* ASource, const QString& AFieldName, QWidget* AControl,
                                         TRead ARead, TShow AShow, QObject* AParent)
    : QObject(AParent), FFieldName(AFieldName), FControl(AControl), FRead(std::move(ARead)),
      FShow(std::move(AShow))
{
    // Both callbacks redisplay the field, and the follower rebinds by itself when the source gets
    // another table.
    FFollower = new TDataSetFollower(
        ASource, [this] { Show(); }, [this] { Show(); }, this);
    // The control is shown at once, so it is right before any table signal arrives.
    Show();
}

TDataTable* TLinkControlToField::Table() const
{
    return FFollower ? FFollower->Table() : nullptr;
}

void TLinkControlToField::Show()
{
    TDataTable* table = Table();
    // While it writes, the control holds what the user typed: the table's echo must not reset its cursor.
    if (!FControl || !FActive || FWriting)
        return;
    // When the link is not bound (no table, table closed, or field missing), the control shows an
    // empty QVariant and stays disabled.
    const bool bound = table && table->Active() && table->HasField(FFieldName);
    const bool joined = bound && table->Fields()[table->FieldIndex(FFieldName)].joined;
    // Without a row there is nothing to edit: writing would start a new row the user never asked for.
    const bool hasRow = bound && (!table->IsEmpty() || table->State() == TDataTable::TState::Insert);
    // A joined field's control is disabled even when a row exists, which keeps it read-only.
    FControl->setEnabled(hasRow && !joined);
    // FShowing stops any Write that setting the control sets off, such as a memo's textChanged.
    FShowing = true;
    FShow(bound ? table->Value(FFieldName) : QVariant());
    FShowing = false;
}

void TLinkControlToField::Write()
{
    TDataTable* table = Table();
    // Nothing is written while the link is showing, while it is inactive, or when no open table
    // has the field.
    if (FShowing || !FActive || !table || !table->Active() || !table->HasField(FFieldName))
        return;
    QVariant value = FRead();
    // An empty text is no value: a field left empty that held none is no change, and a field the user
    // empties holds none afterwards.
    if (isEmptyText(value))
        value = QVariant();
    const QVariant current = table->Value(FFieldName);
    // This decides that nothing changed. A null value matches a null or empty-text field.
    // Otherwise both sides are compared as text, so the int 5 and the string "5" count as equal.
    if (value.isNull() ? current.isNull() || isEmptyText(current)
                       : !current.isNull() && value.toString() == current.toString())
        return;
    // FWriting makes the Show that the table's echo of SetValue triggers return early. The scope
    // guard clears the flag even when SetValue throws.
    FWriting = true;
    const auto done = qScopeGuard([this] { FWriting = false; });
    table->SetValue(FFieldName, value);
}

void TLinkControlToField::SetActive(bool AActive)
{
    // Changes made while the link was inactive were never shown, so it redisplays at once.
    FActive = AActive;
    Show();
}

TLinkControlToField* BindEdit(TBindSource* ASource, const QString& AFieldName, QLineEdit* AEdit)
{
    auto* link = new TLinkControlToField(
        ASource, AFieldName, AEdit, [AEdit] { return QVariant(AEdit->text()); },
        [AEdit](const QVariant& AValue) {
            // Setting the same text again would move the cursor of a user in the middle of it.
            if (const QString text = AValue.toString(); AEdit->text() != text)
                AEdit->setText(text);
        },
        AEdit);
    // textEdited is emitted only for user edits and not for setText, so showing a value never
    // writes it back.
    QObject::connect(AEdit, &QLineEdit::textEdited, link,
                     HandlerGuard::Guarded(link, &TLinkControlToField::Write));
    return link;
}

TLinkControlToField* BindMemo(TBindSource* ASource, const QString& AFieldName, QPlainTextEdit* AMemo)
{
    auto* link = new TLinkControlToField(
        ASource, AFieldName, AMemo, [AMemo] { return QVariant(AMemo->toPlainText()); },
        [AMemo](const QVariant& AValue) {
            if (const QString text = AValue.toString(); AMemo->toPlainText() != text)
                AMemo->setPlainText(text);
        },
        AMemo);
    // Showing a value changes the text too, but then the link does not write (it is showing).
    QObject::connect(AMemo, &QPlainTextEdit::textChanged, link,
                     HandlerGuard::Guarded(link, &TLinkControlToField::Write));
    return link;
}

TLinkControlToField* BindCheckBox(TBindSource* ASource, const QString& AFieldName, QCheckBox* ACheckBox)
{
    auto* link = new TLinkControlToField(
        ASource, AFieldName, ACheckBox, [ACheckBox] { return QVariant(ACheckBox->isChecked()); },
        [ACheckBox](const QVariant& AValue) { ACheckBox->setChecked(AValue.toBool()); }, ACheckBox);
    // clicked is not emitted by setChecked, so showing a value never writes it back.
    QObject::connect(ACheckBox, &QCheckBox::clicked, link,
                     HandlerGuard::Guarded(link, &TLinkControlToField::Write));
    return link;
}

TLinkControlToField* BindDateEdit(TBindSource* ASource, const QString& AFieldName, QDateTimeEdit* ADateEdit)
{
    auto* link = new TLinkControlToField(
        ASource, AFieldName, ADateEdit, [ADateEdit] { return QVariant(ADateEdit->dateTime()); },
        [ADateEdit](const QVariant& AValue) {
            // A null field shows the edit's minimum date. The dateTimeChanged this emits does not
            // write, because FShowing is set.
            ADateEdit->setDateTime(AValue.isNull() ? ADateEdit->minimumDateTime() : AValue.toDateTime());
        },
        ADateEdit);
    // dateTimeChanged also fires on changes made by the program. FShowing and the equality test in
    // Write keep those from writing.
    QObject::connect(ADateEdit, &QDateTimeEdit::dateTimeChanged, link,
                     HandlerGuard::Guarded(link, &TLinkControlToField::Write));
    return link;
}

TLinkControlToField* BindTextCombo(TBindSource* ASource, const QString& AFieldName, QComboBox* ACombo)
{
    auto* link = new TLinkControlToField(
        ASource, AFieldName, ACombo, [ACombo] { return QVariant(ACombo->currentText()); },
        [ACombo](const QVariant& AValue) {
            // A null field, or text not found (case ignored), gives index -1, which shows no
            // choice.
            ACombo->setCurrentIndex(
                AValue.isNull() ? -1 : ACombo->findText(AValue.toString(), Qt::MatchFixedString));
        },
        ACombo);
    // activated is emitted only when the user chooses an item, so setting the index while showing
    // does not write.
    QObject::connect(ACombo, &QComboBox::activated, link,
                     HandlerGuard::Guarded(link, &TLinkControlToField::Write));
    return link;
}

TLinkControlToField* BindLookupCombo(TBindSource* ASource, const QString& AFieldName, QComboBox* ACombo,
                                     TBindSource* ALookup, const QString& ADisplayField)
{
    auto* link = new TLinkControlToField(
        ASource, AFieldName, ACombo, [ACombo] { return ACombo->currentData(); },
        [ACombo](const QVariant& AValue) {
            // A null field, or an id not among the items, gives index -1, which shows no choice.
            ACombo->setCurrentIndex(AValue.isNull() ? -1 : ACombo->findData(AValue.toInt()));
        },
        ACombo);
    QObject::connect(ACombo, &QComboBox::activated, link,
                     HandlerGuard::Guarded(link, &TLinkControlToField::Write));
    // The choices are the lookup table's rows, refilled whenever that table is loaded anew.
    auto refill = [ACombo, ALookup, ADisplayField, link] {
        // Refilling cleared the list and lost the current choice, so the field is shown again
        // afterwards.
        refillLookup(ACombo, ALookup->DataSet(), ADisplayField);
        link->Show();
    };
    // The connection is shared among all copies of follow, so each call can drop the Reset
    // connection to the previous lookup table before connecting to the new one.
    auto loaded = std::make_shared<QMetaObject::Connection>();
    auto follow = [ALookup, link, refill, loaded] {
        QObject::disconnect(*loaded);
        if (TDataTable* lookup = ALookup->DataSet())
            *loaded = QObject::connect(lookup, &TDataTable::Reset, link, HandlerGuard::Guarded(refill));
        refill();
    };
    // When the lookup source gets another table, follow moves the Reset connection to that table
    // and refills the list.
    QObject::connect(ALookup, &TBindSource::DataSetChanged, link, HandlerGuard::Guarded(follow));
    // The first call connects to the lookup's current table and fills the list right away.
    follow();
    return link;
}
