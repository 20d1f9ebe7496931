#pragma once

#include <QtGlobal>

// What the system tells of a running process (Linux's /proc), so that a test can wait for a condition
// instead of a fixed time.
namespace ProcessState {

// The processor time APid has used so far, user and system; -1 when there is no such process.
qint64 ProcessorMilliseconds(qint64 APid);

// Whether APid has ended: gone, or a zombie its parent has not yet reaped.
bool HasEnded(qint64 APid);

// Waits (running the event loop) until APid has used AMilliseconds more processor time than when asked,
// at most ATimeoutMilliseconds; whether it did.
bool WaitUntilBusy(qint64 APid, qint64 AMilliseconds, int ATimeoutMilliseconds = 10000);

} // namespace ProcessState
