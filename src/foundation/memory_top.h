#pragma once

// The program's memory block around a child program: the pool's used top and its end, and the
// resize that gives the unused part to DOS and takes it back. Addresses are linear: the pool is
// counted on beyond the first megabyte.

#include <cstdint>

// Records the pool's end as the run-time environment set the pool up (start-up's first step).
void InitPoolEnd();
// The first free byte above everything allocated.
std::uint32_t PoolUsedTop();
// The end of the pool: where the block ends when the pool has all it can have.
std::uint32_t PoolEnd();
// Resizes the program's block (4Ah) to end at the paragraph holding `address`. When it cannot
// grow that far (a program left resident above it), it takes what it can, and the pool's end
// becomes the end it really has. False when the block did not get the size asked for.
bool SetMemoryTop(std::uint32_t address);
