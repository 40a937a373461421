#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/board/memory.h"
#include "pc/board/port_bus.h"
#include "pc/board/virtual_time.h"

namespace pc {

// The AT's two 8237A DMA controllers and their page registers. Channels 0..3 move bytes (ports
// 00h..0Fh); channels 4..7 move 16-bit words (ports C0h..DEh, even addresses; channel 4 is the
// cascade from the first controller). A word channel's address counts words: its page register
// gives address bits 17..23 and the address register bits 1..16, so it wraps at 128 KiB where a
// byte channel wraps at 64 KiB.
//
// Devices pace their own transfers: a device asks for units when it needs them and the channel
// delivers until it is masked or, without auto-initialise, reaches terminal count (and masks
// itself, as the chip does). Single, block and demand mode therefore behave alike here; they
// differ only in bus timing, which the machine does not model.
class Dma {
 public:
  static constexpr int kChannels = 8;
  static constexpr std::uint16_t kPagePortFirst = 0x80;
  static constexpr std::uint16_t kPagePortLast = 0x8F;
  // Page register port of each channel (channel 4 has none of use; 8Fh is the refresh page).
  static constexpr std::array<std::uint16_t, kChannels> kPagePorts = {0x87, 0x83, 0x81, 0x82,
                                                                      0x8F, 0x8B, 0x89, 0x8A};

  // Mode register fields.
  static constexpr std::uint8_t kModeTypeMask = 0x0C;
  static constexpr std::uint8_t kModeWrite = 0x04;  // device to memory
  static constexpr std::uint8_t kModeRead = 0x08;   // memory to device
  static constexpr std::uint8_t kModeAutoInit = 0x10;
  static constexpr std::uint8_t kModeDecrement = 0x20;
  static constexpr std::uint8_t kModeSelectMask = 0xC0;
  static constexpr std::uint8_t kModeCascade = 0xC0;

  // A device on a channel: told before the program touches the channel, so that it can finish
  // its transfers up to that moment with the old settings, and after a change, so that a device
  // waiting for data can go on.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void DmaAccess(TimeNs now) = 0;
    virtual void DmaChanged(TimeNs now) = 0;
  };

  struct Channel {
    std::uint16_t baseAddress = 0;
    std::uint16_t baseCount = 0;
    std::uint16_t address = 0;  // current address (words on channels 4..7)
    std::uint16_t count = 0;    // current count: units still to move, minus one
    std::uint8_t mode = 0;
    bool masked = true;
  };

  Dma(PortBus& bus, Memory& memory, const Clock& clock);
  ~Dma();
  Dma(const Dma&) = delete;
  Dma& operator=(const Dma&) = delete;

  void SetObserver(int channel, Observer* observer) { observers_[channel] = observer; }

  // The channel would answer a request now: unmasked, its controller enabled, not cascade.
  bool Ready(int channel) const;
  // Units the channel delivers before it stops by itself: 0 when not ready, SIZE_MAX when it
  // auto-initialises.
  std::size_t UnitsBeforeStop(int channel) const;
  // Memory to device: up to `units` units (bytes, or words on channels 4..7 stored low byte
  // first) into `out`; answers how many the channel delivered before it stopped.
  std::size_t Read(int channel, std::uint8_t* out, std::size_t units);
  // Device to memory, the same way; a channel not programmed to write leaves memory alone.
  std::size_t Write(int channel, const std::uint8_t* in, std::size_t units);

  const Channel& channel(int channel) const { return channels_[channel]; }
  std::uint8_t Page(int channel) const { return pages_[kPagePorts[channel] - kPagePortFirst]; }
  // Terminal count flags of a controller (0 for channels 0..3, 1 for 4..7), as the status
  // register shows them before a read clears them.
  std::uint8_t TerminalCounts(int controller) const { return controllers_[controller].status; }
  static constexpr int BytesPerUnit(int channel) { return channel < 4 ? 1 : 2; }

 private:
  struct Controller {
    std::uint8_t command = 0;
    std::uint8_t status = 0;  // bits 0..3: terminal count reached
    std::uint8_t request = 0;
    bool flipFlop = false;  // false: the next byte is the low one
  };

  std::uint8_t ReadRegister(int controller, int reg);
  void WriteRegister(int controller, int reg, std::uint8_t value);
  std::uint32_t Linear(int channel) const;
  // Moves the current address and count on by `units`; handles terminal count.
  void Advance(int channel, std::size_t units);
  // Units before the channel's address wraps in its page or its count runs out.
  std::size_t RunLength(int channel) const;
  void NotifyAccess(int channel);
  void NotifyChanged(int channel);
  void NotifyControllerAccess(int controller);
  void NotifyControllerChanged(int controller);

  PortBus& bus_;
  Memory& memory_;
  const Clock& clock_;
  std::array<Channel, kChannels> channels_{};
  std::array<Controller, 2> controllers_{};
  std::array<std::uint8_t, 16> pages_{};  // ports 80h..8Fh, every one a plain register
  std::array<Observer*, kChannels> observers_{};
};

}  // namespace pc
