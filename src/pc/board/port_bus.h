#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/board/virtual_time.h"

namespace pc {

// The ISA I/O space: each port belongs to at most one device model.
class PortBus {
 public:
  using Reader = std::function<std::uint8_t(std::uint16_t port)>;
  using Writer = std::function<void(std::uint16_t port, std::uint8_t value)>;
  using Reporter = std::function<void(const std::string&)>;
  // A device's own functions, called with the device: the ports a program writes thousands of
  // times a second (a DAC's, the interrupt controller's) go straight there.
  using ReadFunction = std::uint8_t (*)(void* device, std::uint16_t port);
  using WriteFunction = void (*)(void* device, std::uint16_t port, std::uint8_t value);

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
  void Map(std::uint16_t first, std::uint16_t last, void* device, ReadFunction read,
           WriteFunction write);
  void Unmap(std::uint16_t first, std::uint16_t last);

  std::uint8_t Read(std::uint16_t port, TimeNs now) {
    const Port& p = ports_[port];
    const std::uint8_t value = p.read != nullptr ? p.read(p.device, port) : Unanswered(port, false);
    if (tracing_) [[unlikely]]
      trace_.push_back(Access{now, port, value, false});
    return value;
  }
  void Write(std::uint16_t port, std::uint8_t value, TimeNs now) {
    if (tracing_) [[unlikely]]
      trace_.push_back(Access{now, port, value, true});
    const Port& p = ports_[port];
    if (p.write != nullptr) {
      p.write(p.device, port, value);
    } else if (!p.mapped) {
      Unanswered(port, true);
    }
  }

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
  struct Port {
    ReadFunction read = nullptr;
    WriteFunction write = nullptr;
    void* device = nullptr;
    bool mapped = false;
  };
  // A device mapped with std::functions: the functions the ports call through.
  struct Functions {
    Reader reader;
    Writer writer;
  };
  // FFh for a read; reported once per port (a read of a port mapped without a reader too).
  std::uint8_t Unanswered(std::uint16_t port, bool write);

  std::vector<Port> ports_;
  std::vector<std::unique_ptr<Functions>> functions_;
  std::bitset<65536> reported_;
  Reporter reporter_;
  bool tracing_ = false;
  std::vector<Access> trace_;
};

}  // namespace pc
