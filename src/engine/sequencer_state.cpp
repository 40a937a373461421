/*
 * Defines the shared playing state and the division from period to step, which answers 0 for
 * period 0 instead of dividing.
 */
#include "engine/sequencer_state.h"

#include <algorithm>

std::array<Voice, 4> voices;
SequencerState sequencer;

std::uint16_t PitchStep(std::uint16_t period) {
  if (period == 0) return 0;
  std::uint32_t step = sequencer.stepConstant / period;
  const std::uint32_t remainder = sequencer.stepConstant % period;
  if (2 * remainder >= period) ++step;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(step, 0xFFFF));
}
