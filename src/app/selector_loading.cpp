#include "app/selector_loading.h"

#include <cstddef>
#include <string>
#include <vector>

#include "app/file_list.h"
#include "app/transport_commands.h"
#include "engine/line_in.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/mouse.h"
#include "screens/dialog_parts.h"
#include "screens/file_selector.h"
#include "screens/main_panel.h"
#include "visuals/display_pass.h"
#include "visuals/main_screen.h"
#include "visuals/spectrum.h"
#include "visuals/status_fields.h"
#include "widgets/buttons.h"

namespace {

constexpr std::int16_t kSelectorX = 60;
constexpr std::int16_t kSelectorY = 520;
// Directories and archive files.
constexpr std::uint8_t kModuleAttributes = 0x30;
constexpr char kModulePattern[] = "*.mod";

// The list position the module selector ended with, for its next run.
struct SelectorPlace {
  std::size_t top = 1;
  std::size_t row = 0;
};
SelectorPlace selectorPlace;

// The mask follows a file loaded from elsewhere, as if it had been chosen in the selector.
void MaskFollows(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\:");
  if (separator == std::string::npos) return;
  const std::string mask = path.substr(0, separator + 1) + kModulePattern;
  if (mask.size() > ShortString::kCapacity) return;
  moduleMask.Assign(mask);
  selectorPlace = SelectorPlace{};
}

}  // namespace

void ResetSelectorLoading() {
  selectorPlace = SelectorPlace{};
}

void LoadFromSelector() {
  ScrollToDialogArea();
  CloseDialog();
  // From here on no dialog holds the area, so no redraw paints one into the selector.
  coreState.openDialog = 0;
  MouseHide();
  ClearDialogArea();
  LatchButton(loadModButton);
  MouseShow();

  // A song that ends while the selector is open starts again instead of stopping.
  const std::uint8_t savedLoop = settings.loopSong;
  settings.loopSong = 1;
  if ((playing || lineInMode) && settings.spectrumOn != 0) SetSelectorIdle(SpectrumPass);
  SetSelectorPosition(selectorPlace.top, selectorPlace.row);
  ShortString chosen;
  const bool loaded = FileSelector(kSelectorX, kSelectorY, moduleMask, chosen, kModuleAttributes);
  GetSelectorPosition(selectorPlace.top, selectorPlace.row);
  settings.loopSong = savedLoop;

  MouseHide();
  DrawSampleList();
  MouseShow();
  if (loaded) {
    UpperName(chosen);
    LoadFile(chosen.View());
  } else {
    MouseHide();
    DrawSongInfo();
    MouseShow();
  }
  MouseHide();
  UnlatchButton(loadModButton);
  ResetSpectrum();
  LayoutSpectrumPanel();
  MouseShow();
}

void LoadDroppedFiles() {
  std::vector<std::string> paths = TakeDroppedFiles();
  if (paths.empty()) return;
  for (std::string& path : paths) UpperName(path);
  if (paths.size() == 1) {
    MaskFollows(paths.front());
    LoadFile(paths.front());
    return;
  }
  MaskFollows(paths.front());
  ListFiles(paths);
  if (fileList.count > 0) NextFile();
}
