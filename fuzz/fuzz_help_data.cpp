// Reads arbitrary bytes as the program file through the program's own help reading and the
// machine's DOS; whatever it accepts is decoded line by line and drawn as the viewer draws it,
// then given back.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "pc/machine.h"
#include "screens/help_viewer.h"
#include "screens/main_panel.h"

namespace {

struct Harness {
  Harness() {
    char folderName[] = "/tmp/ondascope-fuzz-XXXXXX";
    if (mkdtemp(folderName) == nullptr) abort();
    folder = folderName;
    pc::MachineOptions options;
    options.report = [](std::string_view) {};
    machine = std::make_unique<pc::Machine>(options);
    machine->dos().files().MapDrive(2, folder);
    binding = std::make_unique<pc::MachineBinding>(*machine);
    InitGraphics();
    SetVideoMode(0x12);
    PanelStartup();
  }
  ~Harness() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }

  std::filesystem::path folder;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<pc::MachineBinding> binding;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  {
    std::ofstream file(harness.folder / "ONDASCOP.EXE", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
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
