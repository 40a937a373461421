#include "pc/machine.h"

#include <ctime>

namespace pc {

namespace {
constexpr std::uint16_t kSoundBlasterSlotsFirst = 0x210;
constexpr std::uint16_t kSoundBlasterSlotsLast = 0x26F;
}  // namespace

DateTime MachineOptions::HostLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return DateTime{};
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,    local.tm_hour,
                  local.tm_min,         local.tm_sec,     local.tm_wday + 1};
}

Machine::Machine(MachineOptions options)
    : options_(std::move(options)),
      pit_(ports_, scheduler_, clock_, [this] { RaiseIrq(0); }),
      cmos_(ports_, clock_, options_.startTime) {
  ports_.SetReporter([this](const std::string& text) { Report(text); });
  video_.SetCard(&vga_);
  video_.SetLineSink([this](std::string_view line) {
    if (options_.consoleLine) options_.consoleLine(line);
  });
  bios_.Boot();
  mouse_.SetInstalled(options_.mouseDriver);
  // Where a Sound Blaster could sit, software probes; empty slots answer FFh without a word.
  ports_.Map(
      kSoundBlasterSlotsFirst, kSoundBlasterSlotsLast, [](std::uint16_t) { return 0xFF; },
      [](std::uint16_t, std::uint8_t) {});
  if (options_.soundBlaster.model != SoundBlasterModel::kNone) {
    soundBlaster_ =
        std::make_unique<SoundBlaster>(options_.soundBlaster, ports_, scheduler_, clock_, dma_,
                                       outputMix_, [this](int line) { RaiseIrq(line); });
    cardLptPair_ = std::make_unique<CardLptPair>(soundBlaster_->dac(), lpt1Dac_);
  }
  // The BIOS leaves channel 0 in mode 3 with divisor 65536: 18.2 interrupts a second.
  pit_.Write(Pit::kControlPort, 0x36, 0);
  pit_.Write(Pit::kCounterPort0, 0, 0);
  pit_.Write(Pit::kCounterPort0, 0, 0);
}

Machine::~Machine() {
  if (currentMachine == this) currentMachine = nullptr;
}

void Machine::Report(std::string_view text) {
  if (options_.report) options_.report(text);
}

void Machine::ChargeCpu(TimeNs cost) {
  if (!cpuCostModel_ || cost <= 0) return;
  TimeNs remaining = cost;
  for (;;) {
    const TimeNs now = clock_.Now();
    const TimeNs next = scheduler_.NextDue(false);
    if (next == kNever || next - now >= remaining) break;
    if (next > now) {
      remaining -= next - now;
      clock_.Set(next);
    }
    DeliveryPoint(false);
  }
  clock_.Advance(remaining);
}

void Machine::Halt() {
  for (;;) {
    const TimeNs next = scheduler_.NextDue(true);
    if (next <= clock_.Now()) break;
    if (pacer_ == nullptr) {
      if (next == kNever) {
        throw MachineStuck{"the program waits, but no timer or device will ever wake it"};
      }
      clock_.Set(next);
      break;
    }
    const TimeNs resume = pacer_->WaitUntil(clock_.Now(), next);
    if (resume > clock_.Now()) clock_.Set(resume);
    // The pacer also comes back part of the way, to hand sound over or take the host's input;
    // the processor halts on until something is due (a program that counts its wake-ups, as
    // the card's detection does, counts only those).
    if (resume >= next) break;
  }
  DeliveryPoint(true);
}

void Machine::DispatchInterrupts() {
  while (interruptsEnabled_) {
    const int line = pic_.PendingLine();
    if (line < 0) return;
    const std::uint8_t vector = pic_.Acknowledge(line);
    // The processor's entry and return: nothing interrupts them.
    if (cpuCostModel_) clock_.Advance(costs_.interruptNs);
    CallFar(vectors_.Get(vector));
    // The return from the handler is a delivery point of its own.
    scheduler_.RunDue(clock_.Now(), false);
  }
}

void Machine::CallFar(FarPtr address) {
  const std::function<void()>* code = vectors_.CodeAt(address);
  if (code == nullptr) {
    Report("machine: call into " + std::to_string(address.segment) + ":" +
           std::to_string(address.offset) + " where no code lives; treated as IRET");
    return;
  }
  RunAsInterrupt(*code);
}

void Machine::RunAsInterrupt(const std::function<void()>& code) {
  struct Frame {
    Machine& machine;
    bool savedFlag;
    ~Frame() {
      machine.interruptsEnabled_ = savedFlag;
      --machine.interruptDepth_;
    }
  } frame{*this, interruptsEnabled_};
  interruptsEnabled_ = false;
  ++interruptDepth_;
  code();
}

int Machine::Run(const std::function<void()>& programMain) {
  MachineBinding binding(*this);
  try {
    programMain();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}

Machine* currentMachine = nullptr;

MachineBinding::MachineBinding(Machine& machine) : previous_(currentMachine) {
  currentMachine = &machine;
}
MachineBinding::~MachineBinding() {
  currentMachine = previous_;
}

}  // namespace pc
