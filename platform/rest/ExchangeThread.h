#pragma once

#include "platform/rest/HttpExchange.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>

// An HTTP exchange with a kept connection of its own, in a thread of its own: a request to the server runs
// here while the program's thread waits for it (and for the others sent with it), and its answer is read
// (and handed to its sink) here too. What the thread is given runs one item after the other.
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
    // How the exchange's connection is opened (AOpen must not throw): by OpenAhead, and again when the server
    // closes it while idle, within RenewWithinMilliseconds of the last request or OpenAhead.
    void RenewWith(std::function<void(THttpExchange&)> AOpen);
    void OpenAhead();
    // While the user works: a connection that has been idle longer is left closed until it is needed.
    static constexpr int RenewWithinMilliseconds = 5 * 60 * 1000;
    static constexpr int RenewAtMostEveryMilliseconds = 10 * 1000;

private:
    // Runs AItem in the thread, one item after the other.
    void InThread(std::function<void()> AItem);
    void Renew();

    QThread FThread;
    THttpExchange* FExchange; // lives in FThread
    // In FThread only:
    std::function<void(THttpExchange&)> FOpen;
    QElapsedTimer FLastRequest; // or OpenAhead
    QElapsedTimer FLastRenewal;
    std::deque<std::function<void()>> FPending;
    bool FBusy = false;
    std::atomic<bool> FEnding = false; // what waits its turn is dropped
};
