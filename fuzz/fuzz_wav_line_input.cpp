// Opens arbitrary bytes as the sound file plugged into the card's line input and listens to it
// as the ADC would, at moments from its start to far past its end.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/media/wav_line_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    char name[] = "/tmp/ondascope-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    return std::string(name) + "/LINE.WAV";
  }();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  const auto input = host::WavLineInput::Open(path, error);
  if (!input) return 0;
  // Ten hours of machine time at the fastest the card samples, and past it.
  constexpr pc::TimeNs kStart = 5'000'000;
  input->At(kStart);
  for (pc::TimeNs step = 22'675; step < 40 * 3600 * pc::kNsPerSecond; step *= 3) {
    input->At(kStart + step);
  }
  return 0;
}
