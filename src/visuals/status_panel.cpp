#include "visuals/status_panel.h"

#include "engine/song_scan.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"

StatusPanelState statusPanel;

void SetDefaultPalette() {
  settings.GuiPalette = Palette{{
      {0, 0, 0},     // window interiors
      {28, 63, 37},  // oscilloscope traces
      {15, 15, 15},  // high-band light
      {0, 15, 0},    // mid-band light
      {46, 35, 31},  // background
      {30, 20, 18},  // bevel shadow
      {15, 0, 0},    // low-band light
      {58, 47, 41},  // bevel highlight, labels
      {0, 12, 22},   // unlit segments
      {22, 63, 63},  // lit segments
      {20, 0, 0},    // unlit LED centre, red zone
      {63, 0, 22},   // lit LED centre, red zone
      {0, 0, 0},     // "MoD Title:" label, cursor outline
      {0, 0, 0},     // cursor outline
      {63, 63, 63},  // cursor body
      {63, 63, 63},  // cursor body
  }};
}

void InitStatusPanel() {
  statusPanel = StatusPanelState{};
  SetDefaultPalette();
  coreState.pictureMode = false;
  orderStartTicks.fill(0);
  orderStartNs.fill(0);
}
