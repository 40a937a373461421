#pragma once

// Line-in sampling: the card records its input at 11,000 Hz, one block a fiftieth of a second,
// into a buffer that the display pass shows instead of the module. Playback is stopped while it
// runs (the panel pauses it first).

#include <cstdint>

#include "pc/program_types.h"

inline constexpr std::uint16_t kLineInBufferBytes = 900;

// The latest block for the displays: unsigned 8-bit frames, one byte in mono, two in stereo
// (first and second channel). `ready` is set by the card's interrupt and cleared by the reader.
struct LineInBlock {
  std::uint8_t* samples = nullptr;  // kLineInBufferBytes in conventional memory
  std::uint32_t address = 0;        // its physical address, inside one 64 KiB DMA page
  std::uint16_t frames = 0;
  bool stereo = false;
  bool ready = false;
};

// How the card records, by what detection found.
enum class LineInKind : std::uint8_t { kMono, kPro, kSb16 };

// The handshake with the input handler and what a stop puts back.
struct LineInState {
  LineInKind kind = LineInKind::kMono;
  bool stopRequest = false;
  bool stopped = false;
  bool outputRegisterSaved = false;  // this start saved mixer register 0Eh
  pc::FarPtr savedVector{};
};

extern bool lineInMode;
extern std::uint16_t lineInRate;
extern LineInBlock lineInBlock;
extern LineInState lineIn;

// A block comes every fiftieth of a second; the display pass waits at most two timer ticks
// (at least 110 ms) for one, so a card that never delivers slows the displays but never holds
// the program.
constexpr std::uint32_t kBlockWaitTicks = 2;
constexpr int kBlockWaitHalts = 128;

// Start-up: sampling off, nothing allocated yet.
void InitLineIn();
LineInKind CurrentLineInKind();

// The card's input rate: the SB 16's rate command, or a time constant (both channels in turn
// through the SB Pro's mixer).
void SetInputRate(std::uint16_t rate);
// The 8-bit channel armed for one block of `bytes` into the line-in buffer, device to memory.
void ProgramDmaInput(std::uint16_t bytes);

// Available only with a card. Returns false (and does nothing) when the buffer cannot be had.
bool StartLineIn();
// Ends the sampling and gives the card back. A handler that never answers is stopped by force
// after four timer ticks.
void StopLineIn();

// Waits (bounded) for the next block; true when one came, its ready flag then cleared.
bool TakeLineInBlock();
