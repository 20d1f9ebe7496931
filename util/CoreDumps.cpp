/*
 * Sets the soft and hard core file size limits to zero, so the process cannot raise them again.
 */
#include "util/CoreDumps.h"

#include <sys/resource.h>

void ForbidCoreDumps()
{
    const rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}
