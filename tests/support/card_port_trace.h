#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "pc/machine.h"

namespace testing_support {

// The port writes of `operation` in a readable form, for a card at `base`: DSP bytes in hex,
// DMA registers by role (the buffer's address and page left out; 8- and 16-bit channels told
// apart), mixer and reset writes, ends of interrupt. The speaker's switch and the masks'
// read-modify-writes are the driver's, tested there.
inline std::string CardPortWrites(pc::Machine& machine, std::uint16_t base,
                                  const std::function<void()>& operation) {
  machine.ports().StartTrace();
  operation();
  machine.ports().StopTrace();
  std::string out;
  for (const auto& a : machine.ports().Trace()) {
    if (!a.write || a.port == 0x21 || a.port == 0xA1 || a.port == 0x43 || a.port == 0x61) {
      continue;
    }
    const std::uint16_t p = a.port;
    char text[24];
    if (p == base + 0xC) {
      std::snprintf(text, sizeof text, "%02X", a.value);
    } else if (p == base + 6) {
      std::snprintf(text, sizeof text, "reset=%d", a.value);
    } else if (p == base + 4) {
      std::snprintf(text, sizeof text, "mixer@%02X", a.value);
    } else if (p == base + 5) {
      std::snprintf(text, sizeof text, "mixer=%02X", a.value);
    } else if (p == 0x0A || p == 0xD4) {
      std::snprintf(text, sizeof text, "mask%s=%02X", p == 0x0A ? "8" : "16", a.value);
    } else if (p == 0x0B || p == 0xD6) {
      std::snprintf(text, sizeof text, "mode%s=%02X", p == 0x0B ? "8" : "16", a.value);
    } else if (p == 0x0C || p == 0xD8) {
      std::snprintf(text, sizeof text, "ff");
    } else if (p < 8 || (p >= 0xC0 && p < 0xD0)) {
      const bool count = p < 8 ? (p & 1) != 0 : (p & 2) != 0;
      std::snprintf(text, sizeof text, count ? "count=%02X" : "addr", a.value);
    } else if (p >= 0x81 && p <= 0x8B) {
      std::snprintf(text, sizeof text, "page");
    } else if (p == 0x20 || p == 0xA0) {
      std::snprintf(text, sizeof text, "eoi%s", p == 0xA0 ? "2" : "");
    } else {
      std::snprintf(text, sizeof text, "%03X=%02X", p, a.value);
    }
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

}  // namespace testing_support
