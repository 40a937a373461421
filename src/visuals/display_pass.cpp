#include "visuals/display_pass.h"

#include <algorithm>

#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/virtual_screen.h"
#include "visuals/lights.h"
#include "visuals/picture.h"
#include "visuals/scope_buffer.h"
#include "visuals/scopes.h"
#include "visuals/spectrum.h"
#include "visuals/status_fields.h"
#include "visuals/status_panel.h"

namespace {

constexpr std::uint8_t kMaxDecay = 50;
// Below these view positions the voice scopes, and the master scope with the level lights,
// are out of sight and not drawn.
constexpr int kVoiceScopesVisibleBelow = 132;
constexpr int kMasterScopeVisibleBelow = 298;

struct VoiceScopePlace {
  std::uint8_t voice;
  std::uint16_t x;
};
constexpr VoiceScopePlace kVoiceScopes[] = {{1, 8}, {2, 168}, {3, 328}, {4, 488}};

void DrawVoiceScopes() {
  for (const VoiceScopePlace& scope : kVoiceScopes) {
    const int n = scope.voice - 1;
    if (settings.scopeOn[n] == 0) continue;
    VoiceScopeTrace(scopeBuffer, voiceChannel[scope.voice], scope.x, 68, 144,
                    settings.scopeTrigger[n] != 0);
  }
}

void DrawMasterScopeAndLevels() {
  if (settings.masterScopeOn != 0) {
    MasterScopeTrace(scopeBuffer, 192, 298, 255, settings.masterTrigger != 0);
  }
  if (settings.levelLightsOn != 0) {
    decayStep = std::min(playback.tickCredit, kMaxDecay);
    UpdateLevelLights(scopeBuffer);
  }
}

void DrawBarsWithDecay() {
  decayStep = static_cast<std::uint8_t>(
      std::min(playback.tickCredit * settings.barSpeed / 256, int{kMaxDecay}));
  DrawBars();
}

void DrawSpectrumAndLights() {
  if (settings.spectrumOn == 0 && settings.lightsOn == 0) return;
  AnalyseSpectrum(scopeBuffer);
  ScaleBars();
  if (settings.spectrumOn != 0) DrawBarsWithDecay();
  if (settings.lightsOn != 0) {
    decayStep = static_cast<std::uint8_t>(playback.tickCredit / 2);
    UpdatePsychedelicLights(MainScreenBandLimits(SpectrumMethod()));
  }
}

}  // namespace

void displayPass() {
  if (coreState.pictureMode) return PicturePass();
  // Red while the song advances, cyan while it stands. The counts are compared with the ones
  // seen here at the previous pass, so that the wait for the mixing pass (where the tick
  // happens) lies between the two readings. A slow tempo has passes without a tick: the
  // blocks mixed count too.
  if (sequencer.tickCount != statusPanel.tickCountSeen ||
      playback.blocksMixed != statusPanel.blocksSeen) {
    ShowFreqRunning();
  } else {
    ShowFreqStill();
  }
  statusPanel.tickCountSeen = sequencer.tickCount;
  statusPanel.blocksSeen = playback.blocksMixed;
  FillScopeBuffer(scopeBuffer);

  if (scrollTop < kVoiceScopesVisibleBelow) DrawVoiceScopes();
  if (scrollTop < kMasterScopeVisibleBelow) DrawMasterScopeAndLevels();
  DrawSpectrumAndLights();
  UpdateSongPosition();
  UpdateMixingRate();
  playback.tickCredit = 0;
}

void SpectrumPass() {
  FillScopeBuffer(scopeBuffer);
  AnalyseSpectrum(scopeBuffer);
  ScaleBars();
  if (settings.spectrumOn != 0) DrawBarsWithDecay();
  playback.tickCredit = 0;
}
