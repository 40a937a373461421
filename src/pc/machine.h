#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pc/bios/bios.h"
#include "pc/bios/mouse_driver.h"
#include "pc/board/cpu_presets.h"
#include "pc/board/memory.h"
#include "pc/board/port_bus.h"
#include "pc/board/scheduler.h"
#include "pc/board/vector_table.h"
#include "pc/board/virtual_time.h"
#include "pc/chips/cmos.h"
#include "pc/chips/dma.h"
#include "pc/chips/keyboard.h"
#include "pc/chips/parallel_port.h"
#include "pc/chips/pic.h"
#include "pc/chips/pit.h"
#include "pc/dos/dos.h"
#include "pc/sound/blaster/card_lpt_pair.h"
#include "pc/sound/blaster/sound_blaster.h"
#include "pc/sound/lpt_dac.h"
#include "pc/sound/opl.h"
#include "pc/sound/output_mix.h"
#include "pc/sound/pc_speaker.h"
#include "pc/sound/stereo_in_one.h"
#include "pc/video/vga.h"
#include "pc/video/video_bios.h"

namespace pc {

// Paces the machine against the host in real time. Offline runs have none: time jumps.
class Pacer {
 public:
  virtual ~Pacer() = default;
  // The machine has nothing to do before `nextDue`. Returns the virtual time to go on from:
  // `nextDue`, or earlier when host input arrived (after arming its host-input timer) or when
  // the host wants the machine's time to move on meanwhile (its sound up to there, say); a
  // Halt() waits on from there until something is due.
  virtual TimeNs WaitUntil(TimeNs now, TimeNs nextDue) = 0;
};

struct MachineOptions {
  DateTime startTime = HostLocalTime();
  std::size_t poolBytes = 16u << 20;
  Lpt1Attachment lpt1 = Lpt1Attachment::kAuto;
  // Each line the text screen receives (the host prints them).
  std::function<void(std::string_view)> consoleLine;
  // The machine's own diagnostics (an unmapped port, a call into nowhere).
  std::function<void(std::string_view)> report;
  // A mouse driver is loaded (`--no-mouse` takes it away).
  bool mouseDriver = true;
  // The Sound Blaster card in a slot, if any (`--card`).
  SoundBlasterConfig soundBlaster;

  static DateTime HostLocalTime();
};

// Thrown when the machine would have to wait for ever (no event armed, nothing to wake it).
struct MachineStuck {
  std::string reason;
};

// The emulated PC. One thread runs everything: the program's code calls in through ports and
// services; interrupts are delivered only at those calls (delivery points), never in between.
class Machine {
 public:
  static constexpr TimeNs kPortAccessNs = pc::kPortAccessNs;

  explicit Machine(MachineOptions options = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Clock& clock() { return clock_; }
  Scheduler& scheduler() { return scheduler_; }
  PortBus& ports() { return ports_; }
  Memory& memory() { return memory_; }
  VectorTable& vectors() { return vectors_; }
  PicPair& pic() { return pic_; }
  Pit& pit() { return pit_; }
  Cmos& cmos() { return cmos_; }
  Keyboard& keyboard() { return keyboard_; }
  VideoBios& video() { return video_; }
  Vga& vga() { return vga_; }
  Bios& bios() { return bios_; }
  Dos& dos() { return dos_; }
  OutputMix& outputMix() { return outputMix_; }
  ParallelPort& lpt1() { return lpt1_; }
  ParallelPort& lpt2() { return lpt2_; }
  LptDac& lpt1Dac() { return lpt1Dac_; }
  LptDac& lpt2Dac() { return lpt2Dac_; }
  StereoInOne& stereoInOne() { return stereoInOne_; }
  PcSpeaker& pcSpeaker() { return pcSpeaker_; }
  Opl& opl() { return opl_; }
  MouseDriver& mouse() { return mouse_; }
  Dma& dma() { return dma_; }
  // Null when the machine has no card.
  SoundBlaster* soundBlaster() { return soundBlaster_.get(); }

  // --- The program's side ---
  // Inline: a timer-fed device makes several a frame, tens of thousands of frames a second.
  std::uint8_t In(std::uint16_t port) {
    const std::uint8_t value = ports_.Read(port, clock_.Now());
    clock_.Advance(PortAccessNs());
    DeliveryPoint(false);
    return value;
  }
  void Out(std::uint16_t port, std::uint8_t value) {
    ports_.Write(port, value, clock_.Now());
    clock_.Advance(PortAccessNs());
    DeliveryPoint(false);
  }
  void Cli() { interruptsEnabled_ = false; }
  void Sti() {
    interruptsEnabled_ = true;
    DeliveryPoint(false);
  }
  bool InterruptsEnabled() const { return interruptsEnabled_; }
  // Waits for the next event (a timer, a device, host input) and delivers what it brings.
  void Halt();
  // Every BIOS, DOS and mouse service call passes here first.
  void ServicePoint() { DeliveryPoint(true); }
  // Runs the code at a far address as an interrupt would (flags pushed, interrupts off),
  // the way a handler chains to the one it replaced.
  void CallFar(FarPtr address);
  void CallInterrupt(std::uint8_t vector) { CallFar(vectors_.Get(vector)); }
  // Runs native code as an interrupt handler runs (interrupts off, counted in the depth, the
  // flag restored afterwards): how a driver calls the program's event handler.
  void RunAsInterrupt(const std::function<void()>& code);
  // The optional CPU cost model: the program reports work, offline time moves on by it. The
  // work is interrupted as the processor would be: events due meanwhile run at their moments,
  // and the time their handlers take does not count as the work's.
  void ChargeCpu(TimeNs cost);
  void SetCpuCostModel(bool on) { cpuCostModel_ = on; }
  bool CpuCostModel() const { return cpuCostModel_; }
  // What mixing one frame of one channel costs under the model.
  static constexpr TimeNs kDefaultMixFrameNs = 300;  // about a 486 at 33 MHz
  void SetMixFrameCost(TimeNs ns) { costs_.mixFrameNs = ns; }
  TimeNs MixFrameCost() const { return costs_.mixFrameNs; }
  // Under the model, each hardware interrupt's entry and exit and each port access cost these
  // too (a processor of the program's time: cpu_presets.h).
  void SetCpuCosts(const CpuCosts& costs) { costs_ = costs; }
  const CpuCosts& Costs() const { return costs_; }

  // --- The devices' and host's side ---
  void RaiseIrq(int line) { pic_.RaiseIrq(line); }
  void SetPacer(Pacer* pacer) { pacer_ = pacer; }
  void Report(std::string_view text);
  int InterruptDepth() const { return interruptDepth_; }

  // Runs the program's entry point on this machine until it ends; answers its exit code.
  int Run(const std::function<void()>& programMain);

 private:
  // What the BIOS, DOS and the mouse driver see of the machine: the processor that runs them,
  // the chips, and for DOS the BIOS's keys and ticks and the text screen.
  class Platform final : public DosPlatform {
   public:
    explicit Platform(Machine& machine) : machine_(machine) {}
    void Out(std::uint16_t port, std::uint8_t value) override { machine_.Out(port, value); }
    void CallInterrupt(std::uint8_t vector) override { machine_.CallInterrupt(vector); }
    void Halt() override { machine_.Halt(); }
    void ServicePoint() override { machine_.ServicePoint(); }
    bool InterruptsEnabled() const override { return machine_.InterruptsEnabled(); }
    void RunAsInterrupt(const std::function<void()>& code) override {
      machine_.RunAsInterrupt(code);
    }
    Clock& clock() override { return machine_.clock_; }
    Memory& memory() override { return machine_.memory_; }
    VectorTable& vectors() override { return machine_.vectors_; }
    Cmos& cmos() override { return machine_.cmos_; }
    Keyboard& keyboard() override { return machine_.keyboard_; }
    std::uint16_t ReadKey() override { return machine_.bios_.ReadKey(); }
    std::uint32_t Ticks() const override { return machine_.bios_.Ticks(); }
    void SetTicks(std::uint32_t ticks) override { machine_.bios_.SetTicks(ticks); }
    void WriteText(std::string_view text) override { machine_.video_.WriteText(text); }
    void ClearScreen() override { machine_.video_.ClearScreen(); }

   private:
    Machine& machine_;
  };

  void DeliveryPoint(bool hostInput) {
    scheduler_.RunDue(clock_.Now(), hostInput);
    if (interruptsEnabled_ && pic_.AnyRequest()) DispatchInterrupts();
  }
  void DispatchInterrupts();
  TimeNs PortAccessNs() const { return cpuCostModel_ ? costs_.portAccessNs : kPortAccessNs; }

  MachineOptions options_;
  Platform platform_{*this};
  Clock clock_;
  Scheduler scheduler_;
  PortBus ports_;
  Memory memory_;
  VectorTable vectors_{memory_};
  PicPair pic_{ports_};
  Pit pit_;
  Cmos cmos_;
  Keyboard keyboard_{memory_};
  VideoBios video_{memory_};
  Vga vga_{ports_, clock_, memory_};
  Bios bios_{platform_, memory_, vectors_, cmos_, keyboard_};
  Dos dos_{platform_, options_.poolBytes};
  // Sound: the speakers first, so that they outlive the devices feeding them.
  OutputMix outputMix_;
  LptDac lpt1Dac_{outputMix_, OutputMix::Pan::kLeft, "lpt1"};
  LptDac lpt2Dac_{outputMix_, OutputMix::Pan::kRight, "lpt2"};
  StereoInOne stereoInOne_{outputMix_, lpt1Dac_, options_.lpt1};
  ParallelPort lpt1_{ports_, clock_, ParallelPort::kLpt1Base, stereoInOne_};
  ParallelPort lpt2_{ports_, clock_, ParallelPort::kLpt2Base, lpt2Dac_};
  PcSpeaker pcSpeaker_{ports_, pit_, clock_, outputMix_};
  Opl opl_{ports_, clock_, outputMix_};
  Dma dma_{ports_, memory_, clock_};
  std::unique_ptr<SoundBlaster> soundBlaster_;
  // With a card, how it is wired beside the printer port's DACs when played as a DAC.
  std::unique_ptr<CardLptPair> cardLptPair_;
  MouseDriver mouse_{platform_, clock_, scheduler_, video_};
  Pacer* pacer_ = nullptr;
  bool interruptsEnabled_ = true;
  bool cpuCostModel_ = false;
  CpuCosts costs_{kDefaultMixFrameNs, 0, kPortAccessNs};
  int interruptDepth_ = 0;
};

// The machine the program runs on. The program reaches it through program_interface.h.
// Inline: every port access of the program starts here.
extern Machine* currentMachine;
inline Machine& CurrentMachine() {
  return *currentMachine;
}
inline bool HasCurrentMachine() {
  return currentMachine != nullptr;
}

// Makes a machine current for its lifetime (tests and the runner).
class MachineBinding {
 public:
  explicit MachineBinding(Machine& machine);
  ~MachineBinding();
  MachineBinding(const MachineBinding&) = delete;
  MachineBinding& operator=(const MachineBinding&) = delete;

 private:
  Machine* previous_;
};

}  // namespace pc
