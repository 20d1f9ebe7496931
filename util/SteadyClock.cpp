/*
 * Reads std::chrono's steady clock as whole milliseconds since its epoch.
 */
#include "util/SteadyClock.h"

#include <chrono>

qint64 SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
