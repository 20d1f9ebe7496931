#pragma once

#include "platform/rest/HttpExchange.h"

#include <QThread>
#include <functional>

// An HTTP exchange with a kept connection of its own, in a thread of its own: a request of several sent
// together runs here while the program's thread waits for all of them, and its answer is read (and handed
// to its sink) here too.
class TExchangeThread : public QObject
{
public:
    TExchangeThread();
    // Ends a request under way and waits for the thread.
    ~TExchangeThread() override;

    // Runs AWork with the thread's exchange in the thread; ADone then runs in the thread this object
    // belongs to. AWork must not throw.
    void Start(std::function<void(THttpExchange&)> AWork, std::function<void()> ADone);
    // Ends the request under way: its Send raises ERestInterrupted.
    void Abort();

private:
    QThread FThread;
    THttpExchange* FExchange; // lives in FThread
};
