/*
 * Sets glibc's mapping and trimming thresholds with mallopt; fixed values also stop their
 * automatic adjustment.
 */
#include "util/TransferMemory.h"

#include <malloc.h>

void KeepTransferBuffers()
{
    constexpr int MappedFromBytes = 8 * 1024 * 1024;
    constexpr int KeptFreeBytes = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, MappedFromBytes);
    mallopt(M_TRIM_THRESHOLD, KeptFreeBytes);
}
