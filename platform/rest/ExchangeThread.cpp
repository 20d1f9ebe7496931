#include "platform/rest/ExchangeThread.h"

TExchangeThread::TExchangeThread() : FExchange(new THttpExchange)
{
    FExchange->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FExchange, &QObject::deleteLater);
    FThread.start();
}

TExchangeThread::~TExchangeThread()
{
    FEnding = true;
    Abort();
    FThread.quit();
    FThread.wait();
}

void TExchangeThread::Start(std::function<void(THttpExchange&)> AWork, std::function<void()> ADone)
{
    InThread([this, work = std::move(AWork), done = std::move(ADone)] {
        FLastRequest.start();
        work(*FExchange);
        QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    });
}

void TExchangeThread::Abort()
{
    QMetaObject::invokeMethod(FExchange, [this] { FExchange->Abort(); });
}

void TExchangeThread::RenewWith(std::function<void(THttpExchange&)> AOpen)
{
    QMetaObject::invokeMethod(FExchange, [this, open = std::move(AOpen)] {
        FOpen = open;
        FExchange->OnIdleClose = [this] {
            // Not again and again for a server that closes each connection at once.
            const bool working = FLastRequest.isValid() && FLastRequest.elapsed() < RenewWithinMilliseconds;
            if (working &&
                (!FLastRenewal.isValid() || FLastRenewal.elapsed() >= RenewAtMostEveryMilliseconds)) {
                FLastRenewal.start();
                Renew(); // queued: the socket that closed is still telling it
            }
        };
    });
}

void TExchangeThread::OpenAhead()
{
    InThread([this] { FLastRequest.start(); });
    Renew();
}

void TExchangeThread::Renew()
{
    InThread([this] {
        if (FOpen)
            FOpen(*FExchange);
    });
}

void TExchangeThread::InThread(std::function<void()> AItem)
{
    QMetaObject::invokeMethod(
        FExchange,
        [this, item = std::move(AItem)] {
            // An item that arrives while the exchange waits for an answer (its wait runs the thread's
            // events) waits its turn.
            FPending.push_back(item);
            if (std::exchange(FBusy, true))
                return;
            while (!FPending.empty() && !FEnding) {
                const std::function<void()> next = std::move(FPending.front());
                FPending.pop_front();
                next();
            }
            FBusy = false;
        },
        Qt::QueuedConnection);
}
