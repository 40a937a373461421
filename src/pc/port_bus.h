#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/virtual_time.h"

namespace pc {

// The ISA I/O space: each port belongs to at most one device model.
class PortBus {
 public:
  using Reader = std::function<std::uint8_t(std::uint16_t port)>;
  using Writer = std::function<void(std::uint16_t port, std::uint8_t value)>;
  using Reporter = std::function<void(const std::string&)>;

  struct Access {
    TimeNs timeNs = 0;
    std::uint16_t port = 0;
    std::uint8_t value = 0;
    bool write = false;
    bool operator==(const Access&) const = default;
  };

  PortBus();

  // Claims ports first..last for one device; a later claim of the same port replaces it.
  void Map(std::uint16_t first, std::uint16_t last, Reader reader, Writer writer);
  void Unmap(std::uint16_t first, std::uint16_t last);

  std::uint8_t Read(std::uint16_t port, TimeNs now);
  void Write(std::uint16_t port, std::uint8_t value, TimeNs now);

  // Unmapped ports read FFh, as on an ISA bus with nothing driving it; each is reported once.
  void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

  // Tests record the program's port sequences here.
  void StartTrace() {
    tracing_ = true;
    trace_.clear();
  }
  void StopTrace() { tracing_ = false; }
  const std::vector<Access>& Trace() const { return trace_; }

 private:
  struct Handler {
    Reader reader;
    Writer writer;
  };
  void ReportUnmapped(std::uint16_t port, bool write);

  std::vector<Handler> handlers_;
  std::vector<std::uint16_t> owner_;  // per port: index into handlers_ + 1, 0 = unmapped
  std::bitset<65536> reported_;
  Reporter reporter_;
  bool tracing_ = false;
  std::vector<Access> trace_;
};

}  // namespace pc
