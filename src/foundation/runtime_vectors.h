#pragma once

// The vectors the run-time environment takes over at start (divide error, Ctrl-C, critical
// error) and the console layer's Ctrl-Break flag handler. A child program must meet the
// handlers that were there before the program started, so the shell swaps them around it.

#include <cstdint>

// Start-up's first step: the run-time environment's own handlers, the old ones saved.
void TakeOverRuntimeVectors();
// Start-up's second step: the console's handler, which only raises `breakPressed`.
void InstallBreakHandler();
// Whether Ctrl-Break ends the program; the main body switches it off at once.
extern bool checkBreak;
extern bool breakPressed;

// Exchanges the saved handlers with the installed ones (the second call undoes the first).
void SwapVectors();
// Puts the saved handlers back for good, as the program ends (an exit step once one is taken).
void RestoreRuntimeVectors();

// The vectors concerned: divide error, Ctrl-Break, Ctrl-C, critical error.
inline constexpr std::uint8_t kRuntimeVectors[] = {0x00, 0x1B, 0x23, 0x24};
