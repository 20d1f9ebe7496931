#pragma once

// The C library's allocator serves every piece of 128 KiB and more from a mapping of its own and gives a
// heap's free top back to the system from 128 KiB on; its thresholds rise only slowly from there. A
// transfer that passes hundreds of MiB through buffers of one to a few MiB (the network's reads, the
// reply's, the file's) then gets fresh pages for each of them and pays their page faults, more than the
// copies themselves. Called before a large transfer, this serves pieces up to 8 MiB from the heaps and keeps
// up to 32 MiB free in each; the memory a transfer holds stays bounded by its buffers.
void KeepTransferBuffers();
