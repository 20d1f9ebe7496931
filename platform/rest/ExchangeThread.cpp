#include "platform/rest/ExchangeThread.h"

TExchangeThread::TExchangeThread() : FExchange(new THttpExchange)
{
    FExchange->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FExchange, &QObject::deleteLater);
    FThread.start();
}

TExchangeThread::~TExchangeThread()
{
    Abort();
    FThread.quit();
    FThread.wait();
}

void TExchangeThread::Start(std::function<void(THttpExchange&)> AWork, std::function<void()> ADone)
{
    QMetaObject::invokeMethod(FExchange, [this, work = std::move(AWork), done = std::move(ADone)] {
        work(*FExchange);
        QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    });
}

void TExchangeThread::Abort()
{
    QMetaObject::invokeMethod(FExchange, [this] { FExchange->Abort(); });
}
