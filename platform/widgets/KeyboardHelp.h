#pragma once

#include <QDateTimeEdit>
#include <QObject>

// Return and Enter press the focused push or tool button, as Space does: on a desktop a user expects
// either key to act on the button he stands on, not only in dialogs. Installed on the application.
class TReturnPressesButtons : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};

// A date and time field that Tab leaves at once, instead of walking through its day, month, year, hour
// and minute first: the arrow keys and typing reach those.
class TDateEdit : public QDateTimeEdit
{
public:
    using QDateTimeEdit::QDateTimeEdit;

protected:
    bool focusNextPrevChild(bool ANext) override;
};

// After a refusal that names a field in the user's words ("Bitte das Feld "Straße" ausfüllen ..."), the
// focus goes to that field, found by its label among the shown windows.
void FocusNamedField(const QString& AMessage);

// A frame around a list while it has the focus, so that the keyboard's place is seen among several lists.
void ShowFocusFrame(QWidget* AList);

// What ShowFocusFrame installs on the list: gives it the frame's style sheet at its first focus.
class TFocusFrame : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};
