#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QProgressBar;
class TRestConnection;

// Shown over the window when a server call takes longer than a moment: what is being loaded, how much
// has arrived, and "Abbrechen", which ends the call. While it is shown the call's wait takes user input,
// which only this window receives.
class TFServerWait : public QDialog
{
    Q_OBJECT

public:
    // AWhat names what the window is doing (the page's heading).
    TFServerWait(TRestConnection& AConnection, std::function<QString()> AWhat, QWidget* AParent);

    // How long a call runs before this window appears: long enough that quick calls never flash it.
    static constexpr int DelayMilliseconds = 400;

private:
    void CallStarted();
    void CallEnded();
    void Appear();
    void ShowProgress(qint64 AReceived, qint64 ATotal);
    void ShowReceived();

    TRestConnection& FConnection;
    std::function<QString()> FWhat;
    QTimer FDelay;
    qint64 FReceived = 0;
    qint64 FTotal = -1; // unknown
    QLabel* L_What = nullptr;
    QLabel* L_Received = nullptr;
    QProgressBar* PB_Received = nullptr;
};
