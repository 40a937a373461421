// Reads arbitrary bytes as the configuration file through the program's own reader and the
// machine's DOS, then fades the panel's colours in and out with whatever palette it took; what
// was taken, saved again, must read back the same.

#include <cstddef>
#include <cstdint>

#include "app/configuration.h"
#include "foundation/settings.h"
#include "foundation/settings_file.h"
#include "fuzz_machine.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"

namespace {

struct Harness {
  Harness() {
    InitGraphics();
    SetVideoMode(0x12);
  }
  FuzzMachine machine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  harness.machine.WriteInput("ONDASCOP.CFG", data, size);
  settings = Settings{};
  configFileName = std::string_view("C:\\ONDASCOP.CFG");
  ReadConfiguration();
  FadeIn(settings.GuiPalette);
  FadeOut(settings.GuiPalette);
  const SavedSettings again = ReadSettingsFile(SettingsFileBytes(settings));
  if (again.palette != settings.GuiPalette || again.playDevice != settings.playDevice ||
      again.mixingRate != settings.mixingRate || again.tempoCommands != settings.tempoCommands ||
      again.defectivePolicy != settings.defectivePolicy || again.lightGain != settings.lightGain ||
      again.fftMethod != settings.fftMethod) {
    __builtin_trap();
  }
  return 0;
}
