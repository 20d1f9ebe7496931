#pragma once

#include <QtGlobal>
#include <functional>

// Milliseconds of a clock that never jumps (not the wall clock). Classes that measure pauses take one as a
// function, so that a test can step time instead of sleeping.
using TSteadyClock = std::function<qint64()>;

// The system's steady clock.
qint64 SteadyMilliseconds();
