/*
 * Holds the port table and fills it. Both kinds of claim end as a plain function pointer plus a
 * device, so an access is dispatched the same way for each; claims nothing serves fall through to
 * one report and FFh.
 */
#include "pc/board/port_bus.h"

#include <cstdio>

namespace pc {

PortBus::PortBus() : ports_(65536) {}

void PortBus::Map(std::uint16_t first, std::uint16_t last, Reader reader, Writer writer) {
  functions_.push_back(
      std::make_unique<Functions>(Functions{std::move(reader), std::move(writer)}));
  // The object sits on the heap, so this pointer stays good as the ports' device when functions_
  // grows.
  Functions* f = functions_.back().get();
  const ReadFunction read =
      f->reader ? [](void* device,
                     std::uint16_t port) { return static_cast<Functions*>(device)->reader(port); }
                : ReadFunction{nullptr};
  const WriteFunction write =
      f->writer ? [](void* device, std::uint16_t port,
                     std::uint8_t value) { static_cast<Functions*>(device)->writer(port, value); }
                : WriteFunction{nullptr};
  Map(first, last, f, read, write);
}

void PortBus::Map(std::uint16_t first, std::uint16_t last, void* device, ReadFunction read,
                  WriteFunction write) {
  // The counter is wider than a port number: at last = FFFFh a 16-bit one would wrap to 0 and loop
  // forever.
  for (std::uint32_t p = first; p <= last; ++p) ports_[p] = Port{read, write, device, true};
}

void PortBus::Unmap(std::uint16_t first, std::uint16_t last) {
  for (std::uint32_t p = first; p <= last; ++p) ports_[p] = Port{};
}

std::uint8_t PortBus::Unanswered(std::uint16_t port, bool write) {
  if (reported_[port]) return 0xFF;
  reported_[port] = true;
  char text[64];
  std::snprintf(text, sizeof text, "machine: nothing answers at port %03Xh (%s)", port,
                write ? "write" : "read");
  if (reporter_) reporter_(text);
  return 0xFF;
}

}  // namespace pc
