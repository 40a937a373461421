/*
 * Turns keystrokes into program commands, at most one key per call of HandleKeyboard, which
 * returns at once when none is waiting. Plain characters are dispatched there, while a zero byte
 * announces an extended key, whose scan code is read next and passed to HandleExtendedKey.
 */
#include "app/keyboard_commands.h"

#include <cstdint>

#include "app/program.h"
#include "app/selector_loading.h"
#include "app/shell.h"
#include "app/transport_commands.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "screens/help_viewer.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kEnter = 0x0D;
// Scan codes of the extended keys, which arrive as 0 and then the scan code.
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kF3 = 0x3D;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kPageDown = 0x51;

void HandleExtendedKey(std::uint8_t scanCode) {
  switch (scanCode) {
    case kF1:
      // F1 again closes it: without a mouse its "Ok" is out of reach.
      if (coreState.pictureMode) break;
      if (coreState.openDialog == kHelpDialog) {
        CloseHelp();
      } else {
        OpenHelp();
      }
      break;
    case kF3:
      if (!coreState.pictureMode) LoadFromSelector();
      break;
    case kPageUp:
      PreviousPattern();
      break;
    case kPageDown:
      NextPattern();
      break;
    default:
      break;
  }
}

}  // namespace

void HandleKeyboard() {
  if (KeyBufferEmpty()) return;
  std::uint8_t key = ReadConsoleKey();
  // Folds lower case to upper, so each letter needs one case below.
  if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 'a' + 'A');
  switch (key) {
    case 0:
      // The second byte must be taken in the same call; left in the buffer it would pass for a
      // character, as Delete's 0x53 is 'S', which opens the shell.
      HandleExtendedKey(ReadConsoleKey());
      break;
    case kEsc:
      Quit();
      break;
    case kEnter:
      NextFile();
      break;
    case '+':
      RaiseMixingRate();
      break;
    case '-':
      LowerMixingRate();
      break;
    case 'L':
      // Any non-zero value becomes 0, so the setting leaves here as 0 or 1.
      settings.logScale = settings.logScale == 0 ? 1 : 0;
      break;
    case '1':
    case '2':
    case '3':
    case '4':
      // Voices are passed counting from 1: '3' gives 3.
      ToggleVoice(static_cast<std::uint8_t>(key - '0'));
      break;
    case 'Z':
      TogglePictureMode();
      break;
    case 'S':
      OpenShell();
      break;
    default:
      break;
  }
}
