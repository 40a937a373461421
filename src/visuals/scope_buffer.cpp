#include "visuals/scope_buffer.h"

#include <cstring>

#include "engine/mixer.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/services.h"
#include "pc/program_interface.h"

std::uint8_t* scopeBuffer = nullptr;

namespace {
// One tick's worth of display decay, as the engine adds it per block.
constexpr std::uint8_t kOneTickCredit = 4;
}  // namespace

namespace {
// A mixing pass comes every tick (20 ms); a device whose blocks stop coming (a card on another
// DMA channel than found) must not hold the loop, or Esc is never read.
constexpr std::uint32_t kPassWaitBiosTicks = 2;

// Whether the engine's next mixing pass came within the bound.
bool WaitForPass() {
  const std::uint8_t toggle = passToggle;
  const std::uint32_t start = BiosTickCount();
  while (passToggle == toggle) {
    if (BiosTickCount() - start >= kPassWaitBiosTicks) return false;
    pc::Halt();
  }
  return true;
}
}  // namespace

void FillScopeBuffer(std::uint8_t* buffer) {
  // The mixing pass runs whole inside the block interrupt, so once the toggle has moved the
  // source holds a complete pass and the rest of a tick remains to copy it.
  if (playing && WaitForPass()) {
    std::memcpy(buffer, soundBuffer.scopeSource, kScopeFrameAreaBytes);
    return;
  }
  // Silence. The line-in sampler's blocks take this place once line-in exists.
  std::memset(buffer, 0, kScopeFrameAreaBytes);
  playback.tickCredit = kOneTickCredit;
  // A pass costs the machine next to no time of its own, so with nothing to wait for the loop
  // would outrun the host's clock and never let the keyboard or the mouse in: it waits for the
  // machine's next event instead (the BIOS timer at the latest).
  pc::Halt();
}
