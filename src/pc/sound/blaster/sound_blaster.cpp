/*
 * Turns a card description into a checked SoundBlasterConfig, and builds from such a config a card
 * whose parts answer on the port bus. Each port access first has the DAC render up to the present,
 * then goes to the mixer, the DSP or the interrupt flags, so a change acts from its own moment on.
 * Block ends come back from the DAC through BlockEnded, which sets a pending flag; reads of the
 * acknowledge ports clear it. UpdateLine follows every change of these flags and turns them into a
 * single interrupt line.
 */
#include "pc/sound/blaster/sound_blaster.h"

#include <charconv>
#include <cstdlib>

namespace pc {

namespace {

constexpr std::uint16_t kMixerIndex = 0x4;
constexpr std::uint16_t kMixerData = 0x5;
constexpr std::uint16_t kReset = 0x6;
constexpr std::uint16_t kReadData = 0xA;
constexpr std::uint16_t kWriteCommand = 0xC;
constexpr std::uint16_t kReadStatus = 0xE;
constexpr std::uint16_t kAcknowledge16 = 0xF;

bool HasMixer(SoundBlasterModel model) {
  return model == SoundBlasterModel::kSbPro || model == SoundBlasterModel::kSb16;
}

// The whole text has to be a number: "5x" and an empty text give nullopt. The prefix is removed by
// hand because from_chars does not accept "0x". A minus sign does parse, so callers check the
// range.
std::optional<int> ParseNumber(std::string_view text, int base) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SoundBlasterConfig> ParseSoundBlasterConfig(std::string_view text,
                                                          std::string& error) {
  SoundBlasterConfig config;
  const std::size_t comma = text.find(',');
  const std::string_view kind = text.substr(0, comma);
  if (kind == "sb") {
    config.model = SoundBlasterModel::kSb;
  } else if (kind == "sb20") {
    config.model = SoundBlasterModel::kSb20;
  } else if (kind == "sbpro") {
    config.model = SoundBlasterModel::kSbPro;
  } else if (kind == "sb16") {
    config.model = SoundBlasterModel::kSb16;
  } else if (kind == "none") {
    config.model = SoundBlasterModel::kNone;
  } else {
    error = "unknown card \"" + std::string(kind) + "\" (sb, sb20, sbpro, sb16 or none)";
    return std::nullopt;
  }
  std::string_view rest =
      comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  bool dma16Given = false;
  // A trailing comma leaves nothing to parse and is accepted, while an empty item between two
  // commas fails for want of a number. A key given twice keeps its last value.
  while (!rest.empty()) {
    const std::size_t next = rest.find(',');
    const std::string_view item = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    const std::size_t equals = item.find('=');
    const std::string_view key = item.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? "" : item.substr(equals + 1);
    // The number is parsed before the key is looked at, so an item without "=" or with a bad value
    // gets the number message even when its key is unknown.
    const std::optional<int> number = ParseNumber(value, key == "port" ? 16 : 10);
    if (!number) {
      error =
          "\"" + std::string(item) + "\" needs a number, as in port=0x220, irq=5, dma=1, hdma=5";
      return std::nullopt;
    }
    if (key == "port") {
      config.basePort = static_cast<std::uint16_t>(*number);
    } else if (key == "irq") {
      config.irq = *number;
    } else if (key == "dma") {
      config.dma8 = *number;
    } else if (key == "hdma") {
      config.dma16 = *number;
      dma16Given = true;
    } else {
      error = "unknown card setting \"" + std::string(key) + "\" (port, irq, dma, hdma)";
      return std::nullopt;
    }
  }
  // The checks run after all items are read, so their order in the text does not matter, and the
  // defaults are checked along with the given values.
  if (config.basePort < 0x210 || config.basePort > 0x260 || (config.basePort & 0xF) != 0) {
    error = "the card's port must be 210h, 220h, ... or 260h";
    return std::nullopt;
  }
  if (config.irq != 2 && config.irq != 3 && config.irq != 5 && config.irq != 7 &&
      config.irq != 10) {
    error = "the card's irq must be 2, 3, 5, 7 or 10";
    return std::nullopt;
  }
  if (config.dma8 != 0 && config.dma8 != 1 && config.dma8 != 3) {
    error = "the card's dma must be 0, 1 or 3";
    return std::nullopt;
  }
  // Without this the default channel 5 would stay in the config of a card that has no 16-bit DMA:
  // "sbpro,dma=3" ends with 3 for both channels.
  if (!dma16Given && config.model != SoundBlasterModel::kSb16) config.dma16 = config.dma8;
  if ((config.dma16 < 5 || config.dma16 > 7) && config.dma16 != config.dma8) {
    error = "the card's hdma must be 5, 6 or 7, or its 8-bit channel";
    return std::nullopt;
  }
  return config;
}

SbDspModel SoundBlaster::DspModelOf(const SoundBlasterConfig& config) {
  SbDspModel model;
  model.dma8 = config.dma8;
  // Both widths share the 8-bit channel unless the SB 16 case below sets its own, so an hdma given
  // for an older card has no effect here.
  model.dma16 = config.dma8;
  model.sb16 = false;
  switch (config.model) {
    case SoundBlasterModel::kSb:
      model.major = 1;
      model.minor = 5;
      break;
    case SoundBlasterModel::kSb20:
      model.major = 2;
      model.minor = 1;
      break;
    case SoundBlasterModel::kSbPro:
      model.major = 3;
      model.minor = 2;
      break;
    default:
      model.major = 4;
      model.minor = 5;
      model.sb16 = true;
      model.dma16 = config.dma16;
      break;
  }
  return model;
}

// The members' declaration order matters: stage_ takes the pointer held by mixer_, so the mixer
// must be built first. The DSP is made in the body, once the DAC and mixer it refers to exist.
SoundBlaster::SoundBlaster(const SoundBlasterConfig& config, PortBus& bus, Scheduler& scheduler,
                           const Clock& clock, Dma& dma, OutputMix& mix, RaiseIrq raiseIrq)
    : config_(config),
      bus_(bus),
      clock_(clock),
      raiseIrq_(std::move(raiseIrq)),
      mixer_(HasMixer(config.model)
                 ? std::make_unique<SbMixer>(config.model == SoundBlasterModel::kSb16)
                 : nullptr),
      stage_(mixer_.get(), config.model == SoundBlasterModel::kSb16),
      // An SB Pro plays a stereo transfer's first byte on the right: the order in which the
      // SB 16 plays its left side first is the swapped one for it.
      dac_(mix, scheduler, dma, config.model == SoundBlasterModel::kSbPro,
           [this](bool interrupt16) { BlockEnded(interrupt16); }) {
  const SbDspModel model = DspModelOf(config);
  // The callback handed to the DSP drops both pending interrupts and lowers the line, so the next
  // block end makes a new rising edge.
  dsp_ = std::make_unique<SbDsp>(model, dac_, mixer_.get(), [this] {
    pending8_ = false;
    pending16_ = false;
    UpdateLine();
  });
  if (mixer_) mixer_->SetUpAtBoot();
  dac_.SetOutputStage(&stage_);
  // lineIn_ is looked up at each call, so an input plugged in later is heard without setting this
  // callback again.
  dac_.SetInput([this](TimeNs now) {
    return lineIn_ != nullptr ? stage_.Input(lineIn_->At(now)) : LineInput::Levels{};
  });
  dac_.WatchChannel(model.dma8);
  // With one channel for both widths, a second call would watch the same channel twice.
  if (model.dma16 != model.dma8) dac_.WatchChannel(model.dma16);
  // Below the SB 16 the DSP starts with its loudspeaker off.
  if (!model.sb16) dac_.SetSpeaker(false, clock_.Now());
  // Mapped last, because Read and Write use dsp_ without checking it.
  bus_.Map(
      config_.basePort, config_.basePort + 0xF, [this](std::uint16_t port) { return Read(port); },
      [this](std::uint16_t port, std::uint8_t value) { Write(port, value); });
}

// The bus holds handlers that capture this object, so they must go before it does; the bus has to
// outlive the card.
SoundBlaster::~SoundBlaster() {
  bus_.Unmap(config_.basePort, config_.basePort + 0xF);
}

std::uint8_t SoundBlaster::Read(std::uint16_t port) {
  const TimeNs now = clock_.Now();
  dac_.RenderTo(now);
  switch (port - config_.basePort) {
    case kMixerIndex:
      return mixer_ ? mixer_->SelectedRegister() : 0xFF;
    case kMixerData:
      return mixer_ ? mixer_->Read() : 0xFF;
    case kReadData:
      return dsp_->ReadData(now);
    case kWriteCommand:
      return dsp_->WriteStatus(now);
    case kReadStatus:
      // Clears the 8-bit flag alone: if a 16-bit interrupt is still pending, the line stays high.
      pending8_ = false;
      UpdateLine();
      return dsp_->ReadStatus(now);
    case kAcknowledge16:
      // The read matters for its side effect, as the value is FFh either way. Older cards leave
      // the flags alone here.
      if (config_.model != SoundBlasterModel::kSb16) return 0xFF;
      pending16_ = false;
      UpdateLine();
      return 0xFF;
    default:
      return 0xFF;
  }
}

void SoundBlaster::Write(std::uint16_t port, std::uint8_t value) {
  const TimeNs now = clock_.Now();
  dac_.RenderTo(now);
  switch (port - config_.basePort) {
    case kMixerIndex:
      if (mixer_) mixer_->SelectRegister(value);
      return;
    case kMixerData:
      if (mixer_) {
        // The state before the write is needed to spot the change from mono to stereo. Writing the
        // register again while stereo is already on must not reset the side in the middle of a
        // transfer.
        const bool wasStereo = mixer_->Stereo();
        mixer_->Write(value);
        if (mixer_->Stereo() && !wasStereo) dac_.ResetStereoSide();
        // A held level is heard through the new volumes at once.
        dac_.Reapply(now);
      }
      return;
    case kReset:
      dsp_->WriteReset(value, now);
      return;
    case kWriteCommand:
      dsp_->WriteCommand(value, now);
      return;
    default:
      return;
  }
}

void SoundBlaster::PlugLineIn(std::shared_ptr<LineInput> input) {
  // Renders the time up to now with the old input before the new one takes its place.
  dac_.RenderTo(clock_.Now());
  lineIn_ = std::move(input);
}

void SoundBlaster::BlockEnded(bool interrupt16) {
  // Before the SB 16 there is one interrupt status, acknowledged at base + 0Eh.
  if (interrupt16 && config_.model == SoundBlasterModel::kSb16) {
    pending16_ = true;
  } else {
    pending8_ = true;
  }
  UpdateLine();
}

void SoundBlaster::UpdateLine() {
  const bool high = pending8_ || pending16_;
  // Only the change from low to high raises an interrupt. If a 16-bit block ends while the 8-bit
  // flag is still set, lineHigh_ is already true and nothing is raised.
  if (high && !lineHigh_) raiseIrq_(ControllerLine());
  lineHigh_ = high;
}

}  // namespace pc
