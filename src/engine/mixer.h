#pragma once

// The software mixer: the four channels rendered one block at a time into `scopeSource`, then
// summed into the output device's frame format in the `outputArea`.

#include <cstddef>
#include <cstdint>

// The sound buffer: 14,720 bytes of conventional memory, split into the `outputArea` (which a
// card reads by DMA, so it never crosses a 64 KiB boundary) and `scopeSource`.
constexpr std::size_t kSoundBufferBytes = 14'720;
constexpr std::size_t kSoundAreaBytes = kSoundBufferBytes / 2;
// The highest rate any device allows, 46,000 Hz, gives 920 frames a block.
constexpr std::uint16_t kMaxFramesPerBlock = 920;
// `scopeSource`: four signed 16-bit values a frame, slot k for channel k + 1.
constexpr std::size_t kScopeFrameBytes = 8;

enum class OutputBlock : std::uint8_t { kA, kB };

struct MixerState {
  OutputBlock currentBlock = OutputBlock::kA;  // the block ConvertBlock wrote last
  // Timer-fed devices: offset in the `outputArea` of the next frame to send.
  std::uint16_t readPosition = 0;
};

struct SoundBuffer {
  std::uint16_t segment = 0;
  std::uint32_t outputAreaAddress = 0;  // physical (20-bit) address, for DMA
  std::uint8_t* outputArea = nullptr;
  std::uint8_t* scopeSource = nullptr;
};

extern SoundBuffer soundBuffer;
extern MixerState mixer;
// Flipped at every mixing pass (3 − itself): the displays wait for it to change.
extern std::uint8_t passToggle;

// Start-up: allocates the buffer from DOS and picks its halves. Stops the program when
// conventional memory has no room for it.
void AllocateSoundBuffer();
// The whole buffer, `scopeSource` included, to the silence of the device's format.
void FillSoundBuffer(std::uint8_t device);

// A new mixing pass: `passToggle` flips, a timer-fed device reads the block played next.
void BeginBlock();
// Renders `count` frames of every channel into `scopeSource` from frame `first` on.
void MixFrames(std::uint16_t first, std::uint16_t count);
// Those frames silent, in every channel.
void SilenceFrames(std::uint16_t first, std::uint16_t count);
// A pass of `framesPerTick` frames in one piece.
void MixBlock();
// Converts those frames into the device's format, into the block not being played.
void ConvertBlock();

// Offset of block B in the `outputArea`.
std::uint16_t BlockBOffset();

// A value of `scopeSource`: frame f, channel slot 0..3.
std::int16_t ScopeValue(std::uint16_t frame, int slot);
