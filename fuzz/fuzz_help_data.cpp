// Reads arbitrary bytes as the program file through the program's own help reading and the
// machine's DOS; whatever it accepts is decoded line by line and drawn as the viewer draws it,
// then given back.

#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "screens/help_viewer.h"
#include "screens/main_panel.h"

namespace {

struct Harness {
  Harness() {
    InitGraphics();
    SetVideoMode(0x12);
    PanelStartup();
  }
  FuzzMachine machine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  harness.machine.WriteInput("ONDASCOP.EXE", data, size);
  if (!ReadHelpData("C:\\ONDASCOP.EXE", helpPages)) return 0;
  for (HelpPage* page = helpPages.first; page != nullptr; page = page->next) {
    std::uint16_t position = 0;
    for (bool end = false; !end;) {
      ShortString line;
      end = DecodeHelpLine(*page, position, line);
    }
    helpPages.current = page;
    DrawHelpPage();
  }
  FreeHelpPages(helpPages);
  return 0;
}
