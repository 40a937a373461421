/*
 * Routes each port access to the handler mapped there, through a table that holds for each port
 * the handler's position plus one, or 0 for none.
 */
#include "pc/port_bus.h"

#include <cstdio>

namespace pc {

PortBus::PortBus() : owner_(65536, 0) {}

void PortBus::Map(std::uint16_t first, std::uint16_t last, Reader reader, Writer writer) {
  handlers_.push_back(Handler{std::move(reader), std::move(writer)});
  const auto index = static_cast<std::uint16_t>(handlers_.size());
  // The newest mapping wins, port by port. The 32-bit counter lets a range end at FFFFh, where a
  // 16-bit one would wrap and never finish.
  for (std::uint32_t p = first; p <= last; ++p) owner_[p] = index;
}

void PortBus::Unmap(std::uint16_t first, std::uint16_t last) {
  // The handler stays in the list, so the positions of the others hold; an earlier owner does not
  // come back.
  for (std::uint32_t p = first; p <= last; ++p) owner_[p] = 0;
}

std::uint8_t PortBus::Read(std::uint16_t port, TimeNs now) {
  std::uint8_t value = 0xFF;
  const std::uint16_t index = owner_[port];
  if (index != 0 && handlers_[index - 1].reader) {
    value = handlers_[index - 1].reader(port);
  } else {
    ReportUnmapped(port, false);
  }
  if (tracing_) trace_.push_back(Access{now, port, value, false});
  return value;
}

void PortBus::Write(std::uint16_t port, std::uint8_t value, TimeNs now) {
  // Recorded before the handler runs, so accesses it causes come later in the trace.
  if (tracing_) trace_.push_back(Access{now, port, value, true});
  const std::uint16_t index = owner_[port];
  if (index != 0 && handlers_[index - 1].writer) {
    handlers_[index - 1].writer(port, value);
  } else if (index == 0) {
    ReportUnmapped(port, true);
  }
}

void PortBus::ReportUnmapped(std::uint16_t port, bool write) {
  // One flag serves both directions: after a reported read, a write there is silent.
  if (reported_[port]) return;
  reported_[port] = true;
  char text[64];
  std::snprintf(text, sizeof text, "machine: nothing answers at port %03Xh (%s)", port,
                write ? "write" : "read");
  if (reporter_) reporter_(text);
}

}  // namespace pc
