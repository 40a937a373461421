#pragma once

// The ScopeBuffer (`scopeBuffer`, 9022 bytes): the newest frames of the four channels, which
// every live display reads, and where each oscilloscope pixel was last set. Little-endian
// words throughout:
//   0 .. 7359     920 frames of four signed values, slot k for engine channel k + 1;
//   7360 .. 8511  channel traces: the display offset of column c (0..143), slot k at 8c + 2k;
//   8512 .. 9021  master trace: the display offset of column c (0..254) at 2c.

#include <cstddef>
#include <cstdint>

// The recent sound and trace memory every display reads (allocated by the start-up).
constexpr std::size_t kScopeBufferBytes = 9022;
extern std::uint8_t* scopeBuffer;
// How far bars, markers and lights may fall in this pass, from the engine's tick credit: each
// display pass sets it for the displays it draws.
extern std::uint8_t decayStep;

constexpr int kScopeFrames = 920;
constexpr std::size_t kScopeFrameAreaBytes = 8 * kScopeFrames;
constexpr std::size_t kChannelTraceOffset = 7360;
constexpr std::size_t kMasterTraceOffset = 8512;
constexpr int kChannelTraceColumns = 144;
constexpr int kMasterTraceColumns = 255;
static_assert(kMasterTraceOffset + 2 * kMasterTraceColumns == kScopeBufferBytes);

inline std::uint16_t LoadScopeWord(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
inline void StoreScopeWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Frame f's value in slot 0..3.
inline std::int16_t FrameValue(const std::uint8_t* buffer, std::uint16_t frame, int slot) {
  return static_cast<std::int16_t>(LoadScopeWord(buffer + 8 * frame + 2 * slot));
}

// A frame position in the step form the engine publishes: a step word holds the fraction
// (1/256 frame) in its low byte and the whole frames times 8 (the frame's size in bytes) in
// its high byte.
struct FramePosition {
  std::uint16_t frame = 0;
  std::uint8_t fraction = 0;

  void Advance(std::uint16_t step) {
    const unsigned sum = fraction + (step & 0xFFu);
    fraction = static_cast<std::uint8_t>(sum);
    frame = static_cast<std::uint16_t>(frame + (sum >> 8) + (step >> 11));
  }
};

// This pass's frames: the engine's newest mixing pass once it has completed (waiting for it),
// otherwise silence counted as one tick, after the machine's next event.
void FillScopeBuffer(std::uint8_t* buffer);
