#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/board/port_bus.h"
#include "pc/board/scheduler.h"
#include "pc/chips/dma.h"
#include "pc/sound/blaster/sb_dac.h"
#include "pc/sound/blaster/sb_dsp.h"
#include "pc/sound/blaster/sb_mixer.h"
#include "pc/sound/blaster/sb_mixer_stage.h"
#include "pc/sound/output_mix.h"

namespace pc {

enum class SoundBlasterModel : std::uint8_t {
  kNone,
  kSb,     // DSP 1.05, no mixer
  kSb20,   // DSP 2.01, no mixer
  kSbPro,  // DSP 3.02, SB Pro mixer
  kSb16,   // DSP 4.05, SB Pro-compatible mixer registers, 16-bit DMA
};

// How a card is jumpered. `irq` is the line as printed on the card: a card on "IRQ 2" drives
// the AT bus's line 9, which the BIOS hands on to the vector of line 2 (interrupt 71h calls
// 0Ah). `dma16` is 5, 6 or 7, or the 8-bit channel to send 16-bit data through it (SB 16).
struct SoundBlasterConfig {
  SoundBlasterModel model = SoundBlasterModel::kSb16;
  std::uint16_t basePort = 0x220;
  int irq = 5;
  int dma8 = 1;
  int dma16 = 5;
  bool operator==(const SoundBlasterConfig&) const = default;
};

// `--card KIND[,port=0x220,irq=5,dma=1,hdma=5]`: KIND one of sb, sb20, sbpro, sb16, none; the
// port in hexadecimal (with or without 0x). Fails with the reason in `error`.
std::optional<SoundBlasterConfig> ParseSoundBlasterConfig(std::string_view text,
                                                          std::string& error);

// A Sound Blaster family card: its DSP, DAC and (SB Pro, SB 16) mixer behind 16 ports from its
// base. base + 4/5 mixer index and data, + 6 DSP reset, + 0Ah DSP data, + 0Ch DSP command and
// write status, + 0Eh read status (its read also acknowledges the 8-bit interrupt), + 0Fh (SB 16)
// acknowledges the 16-bit interrupt. The other ports read FFh.
//
// The interrupt: the card's line goes high at a block end and stays high until the matching
// acknowledge; the controller sees the rising edge, so a block that ends before the previous
// one was acknowledged raises no interrupt of its own.
class SoundBlaster {
 public:
  using RaiseIrq = std::function<void(int line)>;

  SoundBlaster(const SoundBlasterConfig& config, PortBus& bus, Scheduler& scheduler,
               const Clock& clock, Dma& dma, OutputMix& mix, RaiseIrq raiseIrq);
  ~SoundBlaster();
  SoundBlaster(const SoundBlaster&) = delete;
  SoundBlaster& operator=(const SoundBlaster&) = delete;

  const SoundBlasterConfig& config() const { return config_; }
  // The interrupt controller input the card drives: its jumper, or 9 for "IRQ 2".
  int ControllerLine() const { return config_.irq == 2 ? 9 : config_.irq; }
  static SbDspModel DspModelOf(const SoundBlasterConfig& config);

  SbDsp& dsp() { return *dsp_; }
  SbDac& dac() { return dac_; }
  SbMixer* mixer() { return mixer_.get(); }
  // What is plugged into the line input (none: silence).
  void PlugLineIn(std::shared_ptr<LineInput> input);
  SoundTap& tap() { return dac_.tap(); }
  bool InterruptPending() const { return pending8_ || pending16_; }

 private:
  std::uint8_t Read(std::uint16_t port);
  void Write(std::uint16_t port, std::uint8_t value);
  void BlockEnded(bool interrupt16);
  void UpdateLine();

  SoundBlasterConfig config_;
  PortBus& bus_;
  const Clock& clock_;
  RaiseIrq raiseIrq_;
  std::unique_ptr<SbMixer> mixer_;
  SbMixerStage stage_;
  SbDac dac_;
  std::shared_ptr<LineInput> lineIn_;
  std::unique_ptr<SbDsp> dsp_;
  bool pending8_ = false;
  bool pending16_ = false;
  bool lineHigh_ = false;
};

}  // namespace pc
