// Reads arbitrary bytes as the program file and shows the picture it carries, as picture mode
// does: the trailer, the palette, the packed pixels and their decoding.

#include <cstddef>
#include <cstdint>

#include "foundation/settings.h"
#include "fuzz_machine.h"
#include "gfx/graphics.h"
#include "visuals/picture.h"

namespace {

struct Harness {
  Harness() { InitGraphics(); }
  FuzzMachine machine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  harness.machine.WriteInput("ONDASCOP.EXE", data, size);
  programBase = std::string_view("C:\\ONDASCOP");
  LoadPicture();
  return 0;
}
