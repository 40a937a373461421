#pragma once

// The program marks itself in interrupt vector 81h, which nothing calls, so that a copy started
// from its own DOS shell can tell it is already running.
constexpr std::uint16_t kResidentMarkerWord = 0xE3E3;
constexpr std::uint8_t kResidentVector = 0x81;

// Ends the program when the mark is already there; places it otherwise.
void ResidentCheck();
// Gives vector 81h back the value it had before the mark (also an exit step once placed).
void RestoreResidentVector();
