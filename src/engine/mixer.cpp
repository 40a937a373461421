#include "engine/mixer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/device_table.h"
#include "engine/playback_state.h"
#include "engine/sequencer.h"
#include "foundation/services.h"
#include "foundation/settings.h"

SoundBuffer soundBuffer;
MixerState mixer;
std::uint8_t passToggle = 0;

namespace {

constexpr std::uint32_t kDmaPageBytes = 0x10000;

// Little-endian words, as the cards read them: a plain move on a little-endian host (the
// compiler does not always see that in the byte form).
inline void StoreWord(std::uint8_t* at, std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
  }
}
inline std::uint16_t LoadWord(const std::uint8_t* at) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  } else {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
  }
}

inline std::uint8_t High(std::uint16_t value) {
  return static_cast<std::uint8_t>(value >> 8);
}
// Arithmetic shift of a 16-bit value by one, in 16 bits.
inline std::uint16_t HalfSigned(std::uint16_t value) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(value) >> 1);
}

void ClearSlots(std::uint8_t* slot, std::uint8_t* end) {
  for (; slot != end; slot += kScopeFrameBytes) StoreWord(slot, 0);
}

// Frames from `position` (with its fraction) that read below `stop` before the position would
// reach it: none when it is there already; all of `frames` when the step is 0.
std::size_t FramesBelow(std::uint32_t at, std::uint32_t step, std::uint16_t stop,
                        std::size_t frames) {
  const std::uint32_t limit = std::uint32_t{stop} << 8;
  if (at >= limit) return 0;
  if (step == 0) return frames;
  return std::min<std::size_t>(frames, (limit - at + step - 1) / step);
}

// One channel's frames into its slots. The state lives in locals for the whole block; between
// the moments where the position reaches the end, frames go without its check, the position and
// its fraction as one 8.8 number.
void MixChannel(Voice& voice, std::uint8_t* slot, std::uint8_t* end) {
  const std::uint8_t* const data = voice.sampleData;
  // The loader keeps `end` within the data; the guards cost nothing per frame and keep a
  // damaged header from ever reading past the sample. A loop that would restart at or past the
  // data's end (loop start = loop end = length) has nothing to repeat: the sample finishes.
  const std::uint16_t stop = std::min(voice.end, voice.dataLength);
  const bool loops = voice.loopEnd != 0 && voice.loopStart < voice.dataLength;
  const std::uint16_t loopStart = voice.loopStart;
  const std::uint32_t step = voice.step;
  const auto volume = static_cast<std::int8_t>(voice.volume);
  std::uint16_t position = voice.position;
  std::uint8_t fraction = voice.positionFraction;

  while (slot != end) {
    const auto left = static_cast<std::size_t>(end - slot) / kScopeFrameBytes;
    std::uint32_t at = std::uint32_t{position} << 8 | fraction;
    const std::size_t run = FramesBelow(at, step, stop, left);
    if (run > 0) {
      // Four frames an iteration: the loop's own counting costs as much as a frame.
#pragma GCC unroll 4
      for (std::size_t f = 0; f < run; ++f) {
        StoreWord(slot + f * kScopeFrameBytes,
                  static_cast<std::uint16_t>(static_cast<std::int8_t>(data[(at + f * step) >> 8]) *
                                             volume));
      }
      slot += run * kScopeFrameBytes;
      at += static_cast<std::uint32_t>(run) * step;
      // The position in 16 bits, wrapped as it would be frame by frame.
      position = static_cast<std::uint16_t>(at >> 8);
      fraction = static_cast<std::uint8_t>(at);
      continue;
    }
    // At or past the end: the loop restarts (keeping the fraction), or the sample is over.
    if (!loops) {
      ClearSlots(slot, end);
      break;
    }
    position = loopStart;
    const auto sample = static_cast<std::int8_t>(data[position]);
    StoreWord(slot, static_cast<std::uint16_t>(sample * volume));
    slot += kScopeFrameBytes;
    const unsigned sum = static_cast<unsigned>(fraction) + (step & 0xFF);
    fraction = static_cast<std::uint8_t>(sum);
    position = static_cast<std::uint16_t>(position + (step >> 8) + (sum >> 8));
  }
  voice.position = position;
  voice.positionFraction = fraction;
}

// The two sides of a frame: L = c1 + c4, R = c2 + c3, in 16-bit wrap-around.
struct Sides {
  std::uint16_t left;
  std::uint16_t right;
};
inline Sides SidesOf(const std::uint8_t* frame) {
  return Sides{static_cast<std::uint16_t>(LoadWord(frame) + LoadWord(frame + 6)),
               static_cast<std::uint16_t>(LoadWord(frame + 2) + LoadWord(frame + 4))};
}

void ConvertMono8(const std::uint8_t* __restrict source, std::uint8_t* __restrict out,
                  std::uint16_t frames) {
  for (std::size_t f = 0; f < frames; ++f, source += kScopeFrameBytes) {
    const Sides s = SidesOf(source);
    out[f] = static_cast<std::uint8_t>(High(static_cast<std::uint16_t>(s.left + s.right)) + 128);
  }
}

void ConvertMono16(const std::uint8_t* __restrict source, std::uint8_t* __restrict out,
                   std::uint16_t frames) {
  for (std::size_t f = 0; f < frames; ++f, source += kScopeFrameBytes, out += 2) {
    const Sides s = SidesOf(source);
    StoreWord(out, static_cast<std::uint16_t>(s.left + s.right));
  }
}

// X is the side stored first, Y the side stored second. The switches are template arguments so
// that each loop is straight.
template <bool leftFirst, bool crossfeed>
void ConvertStereo8(const std::uint8_t* __restrict source, std::uint8_t* __restrict out,
                    std::uint16_t frames) {
  for (std::size_t f = 0; f < frames; ++f, source += kScopeFrameBytes, out += 2) {
    const Sides s = SidesOf(source);
    const std::uint16_t x = leftFirst ? s.left : s.right;
    const std::uint16_t y = leftFirst ? s.right : s.left;
    if constexpr (crossfeed) {
      // Offset by 16,384 and shifted logically, the high byte comes out unsigned.
      const auto xs = static_cast<std::uint16_t>(x - 16384);
      const auto ys = static_cast<std::uint16_t>(y - 16384);
      out[0] = High(static_cast<std::uint16_t>(xs + (xs >> 1) + (ys >> 1)));
      out[1] = High(static_cast<std::uint16_t>(3 * (ys >> 1) + (xs >> 1)));
    } else {
      out[0] = static_cast<std::uint8_t>(High(static_cast<std::uint16_t>(2 * x)) + 128);
      out[1] = static_cast<std::uint8_t>(High(static_cast<std::uint16_t>(2 * y)) + 128);
    }
  }
}

// Two frames' channel words in the vector unit (little-endian hosts: lane k is word k).
using FrameWords = std::uint16_t __attribute__((vector_size(16)));
using SideWords = std::uint16_t __attribute__((vector_size(8)));

// The plain 16-bit stereo frames, two at a time: each side's sum doubled.
std::size_t ConvertStereo16Pairs(const std::uint8_t* __restrict source,
                                 std::uint8_t* __restrict out, std::size_t frames) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  std::size_t f = 0;
  for (; f + 2 <= frames; f += 2) {
    FrameWords words;
    std::memcpy(&words, source + f * kScopeFrameBytes, sizeof words);
    // c1 c2 c3 c4 + c4 c3 c2 c1: L = c1 + c4 and R = c2 + c3 in the first two lanes of each frame.
    FrameWords sums = words + __builtin_shufflevector(words, words, 3, 2, 1, 0, 7, 6, 5, 4);
    sums += sums;
    const SideWords sides = __builtin_shufflevector(sums, sums, 0, 1, 4, 5);
    std::memcpy(out + f * 4, &sides, sizeof sides);
  }
  return f;
}

template <bool crossfeed>
void ConvertStereo16(const std::uint8_t* __restrict source, std::uint8_t* __restrict out,
                     std::uint16_t frames) {
  std::size_t f = 0;
  if constexpr (!crossfeed) {
    f = ConvertStereo16Pairs(source, out, frames);
    source += f * kScopeFrameBytes;
    out += f * 4;
  }
  for (; f < frames; ++f, source += kScopeFrameBytes, out += 4) {
    const Sides s = SidesOf(source);
    const std::uint16_t x = s.left;
    const std::uint16_t y = s.right;
    if constexpr (crossfeed) {
      StoreWord(out, static_cast<std::uint16_t>(x + HalfSigned(x) + HalfSigned(y)));
      StoreWord(out + 2, static_cast<std::uint16_t>(3 * HalfSigned(y) + HalfSigned(x)));
    } else {
      StoreWord(out, static_cast<std::uint16_t>(2 * x));
      StoreWord(out + 2, static_cast<std::uint16_t>(2 * y));
    }
  }
}

}  // namespace

void AllocateSoundBuffer() {
  constexpr auto kParagraphs = static_cast<std::uint16_t>(kSoundBufferBytes / 16);
  const std::uint16_t segment = AllocateConventional(kParagraphs);
  if (segment == 0) OutOfMemoryStop();
  const std::uint32_t start = static_cast<std::uint32_t>(segment) << 4;
  std::uint32_t output = start;
  std::uint32_t scope = start + kSoundAreaBytes;
  // A card's DMA cannot cross a 64 KiB page: if the first half does, the second half plays.
  if (start / kDmaPageBytes != (start + kSoundAreaBytes - 1) / kDmaPageBytes) {
    std::swap(output, scope);
  }
  soundBuffer.segment = segment;
  soundBuffer.outputAreaAddress = output;
  soundBuffer.outputArea = ConventionalPointer(output, kSoundAreaBytes);
  soundBuffer.scopeSource = ConventionalPointer(scope, kSoundAreaBytes);
}

void FillSoundBuffer(std::uint8_t device) {
  const FrameFormat format = DeviceEntry(device).format;
  const bool sixteen = format == FrameFormat::kMono16 || format == FrameFormat::kStereo16;
  const std::uint8_t silence = sixteen ? 0 : 128;
  if (soundBuffer.outputArea == nullptr) return;
  std::memset(soundBuffer.outputArea, silence, kSoundAreaBytes);
  std::memset(soundBuffer.scopeSource, silence, kSoundAreaBytes);
}

std::uint16_t BlockBOffset() {
  return static_cast<std::uint16_t>(playback.framesPerTick * playback.bytesPerFrame);
}

std::int16_t ScopeValue(std::uint16_t frame, int slot) {
  return static_cast<std::int16_t>(
      LoadWord(soundBuffer.scopeSource + frame * kScopeFrameBytes + 2 * slot));
}

void BeginBlock() {
  passToggle = static_cast<std::uint8_t>(3 - passToggle);
  mixer.readPosition = mixer.currentBlock == OutputBlock::kB ? BlockBOffset() : 0;
}

namespace {

// Each voice's scope slots for frames `first` to `first + count` of the block, cut to the
// block: `work(voice, slot, end)`.
template <typename Work>
void ForEachVoiceSlots(std::uint16_t first, std::uint16_t count, Work work) {
  std::uint8_t* const scope = soundBuffer.scopeSource;
  if (scope == nullptr || first >= kMaxFramesPerBlock) return;
  count = std::min<std::uint16_t>(count, kMaxFramesPerBlock - first);
  for (int k = 0; k < 4; ++k) {
    std::uint8_t* const slot = scope + first * kScopeFrameBytes + 2 * k;
    work(k, slot, slot + count * kScopeFrameBytes);
  }
}

}  // namespace

void MixFrames(std::uint16_t first, std::uint16_t count) {
  ForEachVoiceSlots(first, count, [](int k, std::uint8_t* slot, std::uint8_t* end) {
    Voice& voice = voices[k];
    if (voice.sampleData == nullptr || sequencer.voiceEnabled[k] == 0) {
      ClearSlots(slot, end);
    } else {
      MixChannel(voice, slot, end);
    }
  });
}

void SilenceFrames(std::uint16_t first, std::uint16_t count) {
  ForEachVoiceSlots(first, count,
                    [](int, std::uint8_t* slot, std::uint8_t* end) { ClearSlots(slot, end); });
}

void MixBlock() {
  BeginBlock();
  MixFrames(0, playback.framesPerTick);
}

void ConvertBlock() {
  mixer.currentBlock = mixer.currentBlock == OutputBlock::kB ? OutputBlock::kA : OutputBlock::kB;
  if (soundBuffer.outputArea == nullptr) return;
  const std::uint16_t frames = std::min(playback.framesPerTick, kMaxFramesPerBlock);
  std::uint8_t* const out =
      soundBuffer.outputArea + (mixer.currentBlock == OutputBlock::kB ? BlockBOffset() : 0);
  const std::uint8_t* const source = soundBuffer.scopeSource;
  const bool crossfeed = settings.stereoMixing != 0;
  if (playback.stereoOutput) {
    if (playback.sixteenBitOutput) {
      (crossfeed ? ConvertStereo16<true> : ConvertStereo16<false>)(source, out, frames);
    } else if (playback.swappedStereo) {
      (crossfeed ? ConvertStereo8<true, true> : ConvertStereo8<true, false>)(source, out, frames);
    } else {
      (crossfeed ? ConvertStereo8<false, true> : ConvertStereo8<false, false>)(source, out, frames);
    }
  } else if (playback.sixteenBitOutput) {
    ConvertMono16(source, out, frames);
  } else {
    ConvertMono8(source, out, frames);
  }
}
