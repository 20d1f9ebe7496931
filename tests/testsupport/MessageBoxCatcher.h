#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Watches for the next modal message box, keeps its text and closes it, so that a test can go on past
// the point where the program shows an error. Gives up after a few seconds.
class TMessageBoxCatcher : public QObject
{
    Q_OBJECT

public:
    // Answers the box with AAnswer; waits at most ASeconds for it.
    explicit TMessageBoxCatcher(QMessageBox::StandardButton AAnswer = QMessageBox::Ok, int ASeconds = 5);

    bool Caught() const { return FCaught; }
    const QString& Text() const { return FText; }
    // The texts of the box's buttons, without their shortcut marks.
    const QStringList& ButtonTexts() const { return FButtonTexts; }
    // The button that Enter would have pressed.
    QMessageBox::StandardButton DefaultButton() const { return FDefaultButton; }

private:
    void Poll();

    QTimer FTimer;
    QMessageBox::StandardButton FAnswer;
    int FPollsLeft; // at 20 ms
    bool FCaught = false;
    QString FText;
    QStringList FButtonTexts;
    QMessageBox::StandardButton FDefaultButton = QMessageBox::NoButton;
};
