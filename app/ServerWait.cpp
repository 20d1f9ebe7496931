/*
 * A dialog that appears only when a server call on the given connection is still waiting after
 * DelayMilliseconds. The connection's Waiting signal starts or stops a single-shot timer, and the
 * timer's timeout shows the dialog. Progress signals store the received and total byte counts,
 * which are drawn only while the dialog is visible. While the dialog is shown, the connection is
 * set to take user input; when the call ends that is switched off again and the dialog hides.
 */
#include "app/ServerWait.h"

#include "platform/rest/RestConnection.h"
#include "platform/widgets/Named.h"
#include "util/HandlerGuard.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFServerWait::TFServerWait(TRestConnection& AConnection, std::function<QString()> AWhat, QWidget* AParent)
    : QDialog(AParent), FConnection(AConnection), FWhat(std::move(AWhat))
{
    setObjectName(QStringLiteral("FServerWait"));
    setWindowTitle(QStringLiteral("ZQConnect"));
    setWindowModality(Qt::ApplicationModal);
    L_What = Named(new QLabel, "L_What");
    L_Received = Named(new QLabel, "L_Received");
    PB_Received = Named(new QProgressBar, "PB_Received");
    PB_Received->setAccessibleName(QStringLiteral("Empfangen"));
    PB_Received->setTextVisible(false);
    auto* cancel = Named(new QPushButton(QStringLiteral("Abbrechen")), "BT_CancelLoad");
    // The button only aborts the call; it does not hide the dialog here.
    connect(cancel, &QPushButton::clicked, this, [this] { FConnection.Abort(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(L_What);
    layout->addWidget(PB_Received);
    layout->addWidget(L_Received);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    setMinimumWidth(360);

    FDelay.setSingleShot(true);
    FDelay.setInterval(DelayMilliseconds);
    // Each handler is guarded, so an error inside it is reported through HandlerGuard rather than
    // escaping into the event loop.
    connect(&FDelay, &QTimer::timeout, this, HandlerGuard::Guarded(this, &TFServerWait::Appear));
    connect(&FConnection, &TRestConnection::Waiting, this,
            HandlerGuard::Guarded([this](bool AWaiting) { AWaiting ? CallStarted() : CallEnded(); }));
    connect(&FConnection, &TRestConnection::Progress, this,
            HandlerGuard::Guarded(this, &TFServerWait::ShowProgress));
}

void TFServerWait::CallStarted()
{
    // Resets the figures to 0 of unknown, so a dialog that appears shows the busy bar and the
    // waiting text rather than the previous call's numbers.
    ShowProgress(0, -1);
    FDelay.start();
}

void TFServerWait::CallEnded()
{
    FDelay.stop();
    // A call shorter than the delay never showed the dialog, so stopping the timer is all there is
    // to undo; input taking was never switched on.
    if (!isVisible())
        return;
    FConnection.SetTakesUserInput(false);
    hide();
}

void TFServerWait::Appear()
{
    // FWhat is asked when the dialog appears, so the heading current at that moment is used; an
    // empty function or an empty text gives the plain message.
    const QString what = FWhat ? FWhat() : QString();
    L_What->setText(what.isEmpty() ? QStringLiteral("Daten werden vom Server geladen …")
                                   : QStringLiteral("%1: Daten werden vom Server geladen …").arg(what));
    ShowReceived();
    show();
    // Input now reaches this window only: the rest of the program is blocked by it.
    FConnection.SetTakesUserInput(true);
}

void TFServerWait::ShowProgress(qint64 AReceived, qint64 ATotal)
{
    FReceived = AReceived;
    FTotal = ATotal;
    // Told with every piece of every answer: the texts are made only where they are seen.
    if (isVisible())
        ShowReceived();
}

// With a known total the bar runs from 0 to 1000, in tenths of a percent: 3 MB of 12 MB gives
// 3·1000/12 = 250. Received is capped at the total, so an answer longer than announced stops at
// 1000. A range of 0 to 0 makes QProgressBar show a moving busy indicator.
void TFServerWait::ShowReceived()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    if (FTotal > 0) {
        PB_Received->setRange(0, 1000);
        PB_Received->setValue(int(std::min<qint64>(FReceived, FTotal) * 1000 / FTotal));
        L_Received->setText(QStringLiteral("%1 von %2 empfangen")
                                .arg(german.formattedDataSize(FReceived), german.formattedDataSize(FTotal)));
    } else {
        PB_Received->setRange(0, 0); // moving: the size is not known
        L_Received->setText(FReceived > 0
                                ? QStringLiteral("%1 empfangen").arg(german.formattedDataSize(FReceived))
                                : QStringLiteral("Warten auf die Antwort des Servers …"));
    }
}
