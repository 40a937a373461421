/*
 * Models two DMA controllers and their page registers. Port writes program the channels; Read and
 * Write then move data between memory and a caller's buffer, in runs that end where the count or
 * the 16-bit address does. A channel's observer is called with the current time before its
 * registers are read or altered, and again after a change. Code that adds a register must keep
 * that order.
 */
#include "pc/chips/dma.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pc {

namespace {

constexpr std::uint16_t kFirstControllerBase = 0x00;
constexpr std::uint16_t kSecondControllerBase = 0xC0;
constexpr std::uint16_t kSecondControllerLast = 0xDF;

// Register numbers within a controller.
constexpr int kStatusCommand = 8;
constexpr int kRequest = 9;
constexpr int kSingleMask = 10;
constexpr int kMode = 11;
constexpr int kClearFlipFlop = 12;
constexpr int kMasterClear = 13;
constexpr int kClearMask = 14;
constexpr int kAllMask = 15;

constexpr std::uint8_t kCommandDisable = 0x04;

}  // namespace

Dma::Dma(PortBus& bus, Memory& memory, const Clock& clock)
    : bus_(bus), memory_(memory), clock_(clock) {
  // The BIOS leaves the cascade channel in cascade mode and open, every other channel masked.
  channels_[4].mode = kModeCascade;
  channels_[4].masked = false;
  bus_.Map(
      kFirstControllerBase, kFirstControllerBase + 0x0F,
      [this](std::uint16_t port) { return ReadRegister(0, port - kFirstControllerBase); },
      [this](std::uint16_t port, std::uint8_t value) {
        WriteRegister(0, port - kFirstControllerBase, value);
      });
  // The second controller's A0..A3 are the bus's A1..A4: odd ports echo the even ones.
  bus_.Map(
      kSecondControllerBase, kSecondControllerLast,
      [this](std::uint16_t port) { return ReadRegister(1, (port - kSecondControllerBase) >> 1); },
      [this](std::uint16_t port, std::uint8_t value) {
        WriteRegister(1, (port - kSecondControllerBase) >> 1, value);
      });
  bus_.Map(
      kPagePortFirst, kPagePortLast,
      [this](std::uint16_t port) {
        for (int c = 0; c < kChannels; ++c) {
          if (kPagePorts[c] == port) NotifyAccess(c);
        }
        return pages_[port - kPagePortFirst];
      },
      [this](std::uint16_t port, std::uint8_t value) {
        // A page port that belongs to no channel just stores its byte, with nobody to tell.
        int owner = -1;
        for (int c = 0; c < kChannels; ++c) {
          if (kPagePorts[c] == port) owner = c;
        }
        // Called while the old page still stands, so an observer that transfers data here uses the
        // old address.
        if (owner >= 0) NotifyAccess(owner);
        pages_[port - kPagePortFirst] = value;
        if (owner >= 0) NotifyChanged(owner);
      });
}

Dma::~Dma() {
  bus_.Unmap(kFirstControllerBase, kFirstControllerBase + 0x0F);
  bus_.Unmap(kSecondControllerBase, kSecondControllerLast);
  bus_.Unmap(kPagePortFirst, kPagePortLast);
}

void Dma::NotifyAccess(int channel) {
  if (observers_[channel] != nullptr) observers_[channel]->DmaAccess(clock_.Now());
}

void Dma::NotifyChanged(int channel) {
  if (observers_[channel] != nullptr) observers_[channel]->DmaChanged(clock_.Now());
}

void Dma::NotifyControllerAccess(int controller) {
  for (int c = 0; c < 4; ++c) NotifyAccess(controller * 4 + c);
}

void Dma::NotifyControllerChanged(int controller) {
  for (int c = 0; c < 4; ++c) NotifyChanged(controller * 4 + c);
}

// Registers 0 to 7 are address and count pairs, one pair per channel: register 5 of the second
// controller is channel 6's count (4 + 5 / 2 = 6, odd). The rest act on the whole controller.
std::uint8_t Dma::ReadRegister(int controller, int reg) {
  Controller& chip = controllers_[controller];
  if (reg < 8) {
    const int index = controller * 4 + reg / 2;
    // Must precede the load of the value: if the observer moves the channel on, the program reads
    // the updated address or count.
    NotifyAccess(index);
    const Channel& c = channels_[index];
    const std::uint16_t value = (reg & 1) != 0 ? c.count : c.address;
    // One flip-flop serves all four channels of a controller, for reads and writes alike. A count
    // of 1234h reads as 34h, then 12h.
    const bool high = chip.flipFlop;
    chip.flipFlop = !chip.flipFlop;
    return static_cast<std::uint8_t>(high ? value >> 8 : value);
  }
  switch (reg) {
    case kStatusCommand: {
      NotifyControllerAccess(controller);
      // Terminal counts fill the low half, requests the high half: channel 1 finished with channel
      // 0 requested reads 12h. The read clears the terminal counts and leaves the requests.
      const std::uint8_t value = static_cast<std::uint8_t>(chip.status | (chip.request << 4));
      chip.status = 0;
      return value;
    }
    case kAllMask: {
      // Later chipsets answer with the mask bits; the 8237A itself leaves the bus open above.
      std::uint8_t mask = 0xF0;
      for (int c = 0; c < 4; ++c) {
        if (channels_[controller * 4 + c].masked) mask |= static_cast<std::uint8_t>(1u << c);
      }
      return mask;
    }
    default:
      return 0x00;  // the temporary register: only memory-to-memory transfers fill it
  }
}

void Dma::WriteRegister(int controller, int reg, std::uint8_t value) {
  Controller& chip = controllers_[controller];
  if (reg < 8) {
    const int index = controller * 4 + reg / 2;
    NotifyAccess(index);
    Channel& c = channels_[index];
    std::uint16_t& base = (reg & 1) != 0 ? c.baseCount : c.baseAddress;
    std::uint16_t& current = (reg & 1) != 0 ? c.count : c.address;
    // Replaces one byte of the base and keeps the other. The current register follows at once,
    // even halfway: 34h then 12h written over 0000h gives 0034h, then 1234h.
    base = chip.flipFlop ? static_cast<std::uint16_t>((base & 0x00FF) | (value << 8))
                         : static_cast<std::uint16_t>((base & 0xFF00) | value);
    current = base;
    chip.flipFlop = !chip.flipFlop;
    NotifyChanged(index);
    return;
  }
  // Meaningful just for the request, single mask and mode registers, whose low two bits name the
  // channel.
  const int index = controller * 4 + (value & 3);
  switch (reg) {
    case kStatusCommand:
      NotifyControllerAccess(controller);
      chip.command = value;
      NotifyControllerChanged(controller);
      return;
    case kRequest:
      NotifyAccess(index);
      // Bit 2 chooses between set and clear: 06h raises channel 2's request, 02h drops it.
      chip.request =
          static_cast<std::uint8_t>((value & 4) != 0 ? chip.request | (1u << (value & 3))
                                                     : chip.request & ~(1u << (value & 3)));
      NotifyChanged(index);
      return;
    case kSingleMask:
      NotifyAccess(index);
      channels_[index].masked = (value & 4) != 0;
      NotifyChanged(index);
      return;
    case kMode:
      NotifyAccess(index);
      channels_[index].mode = value;
      NotifyChanged(index);
      return;
    case kClearFlipFlop:
      chip.flipFlop = false;
      return;
    case kMasterClear:
      NotifyControllerAccess(controller);
      // Resets the controller's own registers; the channels keep their addresses, counts and modes
      // and are masked below.
      chip = Controller{};
      for (int c = 0; c < 4; ++c) channels_[controller * 4 + c].masked = true;
      NotifyControllerChanged(controller);
      return;
    case kClearMask:
    case kAllMask:
      NotifyControllerAccess(controller);
      for (int c = 0; c < 4; ++c) {
        // Clearing the mask ignores the value and opens all four channels. Otherwise each low bit
        // masks its channel: 0Eh leaves the controller's channel 0 open.
        channels_[controller * 4 + c].masked = reg == kAllMask && ((value >> c) & 1) != 0;
      }
      NotifyControllerChanged(controller);
      return;
    default:
      return;
  }
}

// A cascade channel passes on another controller's requests and moves no data itself, so it is not
// ready even when unmasked.
bool Dma::Ready(int channel) const {
  const Channel& c = channels_[channel];
  return !c.masked && (controllers_[channel / 4].command & kCommandDisable) == 0 &&
         (c.mode & kModeSelectMask) != kModeCascade;
}

// The count register holds one less than the units to move: 0 means one unit, FFFFh means 65536.
// An auto-initializing channel reloads itself and so has no stop, given as SIZE_MAX.
std::size_t Dma::UnitsBeforeStop(int channel) const {
  if (!Ready(channel)) return 0;
  const Channel& c = channels_[channel];
  if ((c.mode & kModeAutoInit) != 0) return SIZE_MAX;
  return static_cast<std::size_t>(c.count) + 1;
}

std::uint32_t Dma::Linear(int channel) const {
  const Channel& c = channels_[channel];
  const std::uint32_t page = Page(channel);
  if (channel < 4) return (page << 16) | c.address;
  // The upper channels address words, so the address is shifted up and supplies bit 16 in place of
  // the page's bit 0: page 03h with address 8001h gives 20000h | 10002h = 30002h.
  return ((page & 0xFE) << 16) | (static_cast<std::uint32_t>(c.address) << 1);
}

// Units that can move before the count ends or the 16-bit address wraps; the page takes no carry.
// Incrementing from FFF0h with count 00FFh gives min(256, 16) = 16, and the next run starts at
// 0000h in the same page. At least 1, so the transfer loops make progress.
std::size_t Dma::RunLength(int channel) const {
  const Channel& c = channels_[channel];
  const std::size_t untilCount = static_cast<std::size_t>(c.count) + 1;
  const std::size_t untilWrap = (c.mode & kModeDecrement) != 0
                                    ? static_cast<std::size_t>(c.address) + 1
                                    : 0x10000 - static_cast<std::size_t>(c.address);
  return std::min(untilCount, untilWrap);
}

// Expects units to be no more than RunLength, so that at most one terminal count falls in a call.
// A full 65536 units truncates to a step of 0, which is right: the address has come round to where
// it was.
void Dma::Advance(int channel, std::size_t units) {
  Channel& c = channels_[channel];
  const auto step = static_cast<std::uint16_t>(units);
  c.address = (c.mode & kModeDecrement) != 0 ? static_cast<std::uint16_t>(c.address - step)
                                             : static_cast<std::uint16_t>(c.address + step);
  // With a count of 3, three units leave 0, meaning one still to go; a fourth reaches terminal
  // count.
  if (units <= c.count) {
    c.count = static_cast<std::uint16_t>(c.count - step);
    return;
  }
  // Terminal count: the count has rolled over to FFFFh.
  controllers_[channel / 4].status |= static_cast<std::uint8_t>(1u << (channel & 3));
  // Auto-initialization reloads the base values and stays ready, so a transfer can carry on round
  // the buffer. Otherwise the mask set here makes Ready fail and ends the loops in Read and Write.
  if ((c.mode & kModeAutoInit) != 0) {
    c.address = c.baseAddress;
    c.count = c.baseCount;
  } else {
    c.count = 0xFFFF;
    c.masked = true;
  }
}

// Returns the units moved, fewer than asked when the channel stops or was not ready; the rest of
// out is left untouched.
std::size_t Dma::Read(int channel, std::uint8_t* out, std::size_t units) {
  const int unitBytes = BytesPerUnit(channel);
  std::size_t done = 0;
  while (done < units && Ready(channel)) {
    const std::size_t run = std::min(units - done, RunLength(channel));
    const std::uint32_t linear = Linear(channel);
    std::uint8_t* target = out + done * unitBytes;
    const bool decrement = (channels_[channel].mode & kModeDecrement) != 0;
    // Null for a decrementing channel, whose units lie in reverse order, and for a range that runs
    // past 1 MiB. Both take the loop below, where Read8 wraps the address.
    const std::uint8_t* source = decrement ? nullptr : memory_.Pointer(linear, run * unitBytes);
    if (source != nullptr) {
      std::memcpy(target, source, run * unitBytes);
    } else {
      for (std::size_t i = 0; i < run; ++i) {
        const std::uint32_t unit = decrement ? linear - i * unitBytes : linear + i * unitBytes;
        // Even when decrementing, the bytes within a unit go upward, so words keep their low byte
        // first.
        for (int b = 0; b < unitBytes; ++b) target[i * unitBytes + b] = memory_.Read8(unit + b);
      }
    }
    Advance(channel, run);
    done += run;
  }
  return done;
}

// The counterpart of Read, storing byte by byte through Write8, which wraps at 1 MiB. Units not
// taken because the channel stopped are missing from the returned count.
std::size_t Dma::Write(int channel, const std::uint8_t* in, std::size_t units) {
  const int unitBytes = BytesPerUnit(channel);
  std::size_t done = 0;
  while (done < units && Ready(channel)) {
    const std::size_t run = std::min(units - done, RunLength(channel));
    const Channel& c = channels_[channel];
    // In the other transfer types memory stays as it is, yet the address and count still advance
    // and the units count as done.
    if ((c.mode & kModeTypeMask) == kModeWrite) {
      const std::uint32_t linear = Linear(channel);
      const bool decrement = (c.mode & kModeDecrement) != 0;
      for (std::size_t i = 0; i < run; ++i) {
        const std::uint32_t unit = decrement ? linear - i * unitBytes : linear + i * unitBytes;
        for (int b = 0; b < unitBytes; ++b) {
          memory_.Write8(unit + b, in[(done + i) * unitBytes + b]);
        }
      }
    }
    Advance(channel, run);
    done += run;
  }
  return done;
}

}  // namespace pc
