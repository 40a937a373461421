#include "visuals/scope_buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/line_in.h"
#include "engine/mixer.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "pc/program_interface.h"

std::uint8_t* scopeBuffer = nullptr;
std::uint8_t decayStep = 0;

namespace {
// One tick's worth of display decay, as the engine adds it per block.
constexpr std::uint8_t kOneTickCredit = 4;

// An input byte on the mixer's scale: (b − 127) × 64, except that 255 gives 8128.
std::int16_t InputValue(std::uint8_t b) {
  return static_cast<std::int16_t>(b == 255 ? 8128 : (b - 127) * 64);
}

void StoreFrame(std::uint8_t* frame, std::int16_t left, std::int16_t right) {
  const std::int16_t slots[4] = {left, right, right, left};
  for (int k = 0; k < 4; ++k) {
    const auto v = static_cast<std::uint16_t>(slots[k]);
    frame[2 * k] = static_cast<std::uint8_t>(v);
    frame[2 * k + 1] = static_cast<std::uint8_t>(v >> 8);
  }
}

// The block as it stands, also when none came in time (a card that never delivers shows what
// the buffer last held). Frames beyond the block keep their old contents.
void ConvertLineInBlock(std::uint8_t* buffer) {
  const std::uint8_t* in = lineInBlock.samples;
  if (in == nullptr) return;
  const std::uint16_t frames =
      std::min(lineInBlock.frames, static_cast<std::uint16_t>(kScopeFrames));
  for (std::uint16_t f = 0; f < frames; ++f) {
    std::uint8_t* frame = buffer + 8 * f;
    if (lineInBlock.stereo) {
      StoreFrame(frame, InputValue(in[2 * f]), InputValue(in[2 * f + 1]));
    } else {
      StoreFrame(frame, InputValue(in[f]), InputValue(in[f]));
    }
  }
}

}  // namespace

void FillScopeBuffer(std::uint8_t* buffer) {
  // The mixing pass runs whole inside the block interrupt, so once the toggle has moved the
  // source holds a complete pass and the rest of a tick remains to copy it.
  // A device whose blocks stopped coming must not hold the loop, or Esc is never read.
  if (playing && AwaitMixingPass(passToggle)) {
    std::memcpy(buffer, soundBuffer.scopeSource, kScopeFrameAreaBytes);
    return;
  }
  if (lineInMode) {
    TakeLineInBlock();
    ConvertLineInBlock(buffer);
    playback.tickCredit = kOneTickCredit;
    return;
  }
  std::memset(buffer, 0, kScopeFrameAreaBytes);
  playback.tickCredit = kOneTickCredit;
  // A pass costs the machine next to no time of its own, so with nothing to wait for the loop
  // would outrun the host's clock and never let the keyboard or the mouse in: it waits for the
  // machine's next event instead (the BIOS timer at the latest).
  pc::Halt();
}
