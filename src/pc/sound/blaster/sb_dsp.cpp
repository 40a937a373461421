/*
 * Decodes the byte stream a program writes to the DSP and drives the DAC from it. Each command
 * byte is checked against the card's model, its data bytes are gathered across later writes, and
 * the completed command then runs, setting the clock, starting a transfer or queueing a reply. A
 * reset pulse clears that half-gathered state and queues its answer. One moment, answerAt_, holds
 * back both replies and new commands after a reset, so callers must pass the current time to every
 * access.
 */
#include "pc/sound/blaster/sb_dsp.h"

namespace pc {

namespace {

// The commands the DSP knows; anything else is ignored (with no data bytes).
constexpr std::uint8_t kDirectOutput = 0x10;
constexpr std::uint8_t kOutput8 = 0x14;
constexpr std::uint8_t kInput8 = 0x24;
constexpr std::uint8_t kTimeConstant = 0x40;
constexpr std::uint8_t kOutputRate = 0x41;
constexpr std::uint8_t kInputRate = 0x42;
constexpr std::uint8_t kBlockSize = 0x48;
constexpr std::uint8_t kSilence = 0x80;
constexpr std::uint8_t kHighSpeedOutput = 0x91;
constexpr std::uint8_t kHighSpeedInput = 0x99;
constexpr std::uint8_t kSpeakerOn = 0xD1;
constexpr std::uint8_t kSpeakerOff = 0xD3;
constexpr std::uint8_t kVersion = 0xE1;

// SB 16 transfer commands: Bxh 16-bit, Cxh 8-bit; bit 3 input, bit 2 auto-initialise. Their
// mode byte: bit 4 signed, bit 5 stereo.
constexpr std::uint8_t kSb16Input = 0x08;
constexpr std::uint8_t kSb16AutoInit = 0x04;
constexpr std::uint8_t kModeSigned = 0x10;
constexpr std::uint8_t kModeStereo = 0x20;

// Only the high nibble decides, so B6h and C0h both match; the low nibble carries the direction
// and auto-initialise bits.
bool IsSb16Transfer(std::uint8_t command) {
  return (command & 0xF0) == 0xB0 || (command & 0xF0) == 0xC0;
}

}  // namespace

SbDsp::SbDsp(const SbDspModel& model, SbDac& dac, const SbMixer* mixer,
             std::function<void()> onReset)
    : model_(model),
      dac_(dac),
      mixer_(mixer),
      onReset_(std::move(onReset)),
      speakerOn_(model.sb16) {}

// A command refused here never sets up an argument count, so the bytes after it are taken as
// commands themselves.
bool SbDsp::Supports(std::uint8_t command) const {
  switch (command) {
    case kDirectOutput:
    case kOutput8:
    case kInput8:
    case kTimeConstant:
    case kSilence:
    case kSpeakerOn:
    case kSpeakerOff:
    case kVersion:
      return true;
    case kBlockSize:
    case kHighSpeedOutput:
    case kHighSpeedInput:
      return model_.major >= 2;
    case kOutputRate:
    case kInputRate:
      return model_.sb16;
    default:
      return model_.sb16 && IsSb16Transfer(command);
  }
}

int SbDsp::ArgumentCount(std::uint8_t command) {
  switch (command) {
    case kDirectOutput:
    case kTimeConstant:
      return 1;
    case kOutput8:
    case kInput8:
    case kOutputRate:
    case kInputRate:
    case kBlockSize:
    case kSilence:
      return 2;
    default:
      // The three bytes are the mode, then the count's low and high halves.
      return IsSb16Transfer(command) ? 3 : 0;
  }
}

void SbDsp::WriteReset(std::uint8_t value, TimeNs now) {
  if ((value & 1) != 0) {
    // Repeated writes of 1 keep the first moment, so the pulse is measured from its start.
    if (!resetHeld_) {
      resetHeld_ = true;
      resetSince_ = now;
    }
    return;
  }
  if (!resetHeld_) return;
  resetHeld_ = false;
  // A short pulse leaves transfer, replies and any half-received command as they were.
  if (now - resetSince_ < kResetPulseNs) return;  // too short for the DSP to notice

  dac_.Stop(now);
  dac_.ResetStereoSide();
  dac_.SetLevel(0, 0, now);
  if (!model_.sb16) {
    speakerOn_ = false;
    dac_.SetSpeaker(false, now);
  }
  // The ring's head can stay where it is: with the count at 0, the answer goes in at the head and
  // is the next byte read.
  queued_ = 0;
  argsNeeded_ = 0;
  argsHave_ = 0;
  blockSize_ = 0x7FF;
  Queue(kResetAnswer);
  answerAt_ = now + kResetAnswerNs;
  if (onReset_) onReset_();
}

std::uint8_t SbDsp::WriteStatus(TimeNs now) const {
  // A high-speed transfer also reads busy, but WriteReset does not look at this status, so a reset
  // can still end one.
  const bool busy = resetHeld_ || now < answerAt_ || dac_.Busy();
  return busy ? static_cast<std::uint8_t>(kStatusFlag | kStatusRest) : kStatusRest;
}

std::uint8_t SbDsp::ReadStatus(TimeNs now) const {
  return DataAvailable(now) ? static_cast<std::uint8_t>(kStatusFlag | kStatusRest) : kStatusRest;
}

std::uint8_t SbDsp::ReadData(TimeNs now) {
  // With nothing available, the last byte read is returned again and the queue is left alone.
  if (DataAvailable(now)) {
    lastRead_ = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % static_cast<int>(queue_.size());
    --queued_;
  }
  return lastRead_;
}

void SbDsp::Queue(std::uint8_t value) {
  if (queued_ == static_cast<int>(queue_.size())) return;
  // The slot wraps: head 6 with 3 queued writes to (6 + 3) % 8 = 1.
  queue_[(queueHead_ + queued_) % static_cast<int>(queue_.size())] = value;
  ++queued_;
}

void SbDsp::WriteCommand(std::uint8_t value, TimeNs now) {
  if (WriteStatus(now) & kStatusFlag) return;  // not listening: the byte is lost
  // While arguments are outstanding, every accepted byte is data, even one that equals a command
  // code.
  if (argsHave_ < argsNeeded_) {
    args_[argsHave_++] = value;
    if (argsHave_ == argsNeeded_) {
      argsNeeded_ = 0;
      argsHave_ = 0;
      Execute(now);
    }
    return;
  }
  if (!Supports(value)) return;
  command_ = value;
  argsNeeded_ = ArgumentCount(value);
  argsHave_ = 0;
  if (argsNeeded_ == 0) Execute(now);
}

void SbDsp::Execute(TimeNs now) {
  switch (command_) {
    case kDirectOutput:
      dac_.DirectOutput(args_[0], now);
      return;
    case kOutput8:
      StartTransfer(SbTransfer::Kind::kOutput, Argument16(), false, false, now);
      return;
    case kInput8:
      StartTransfer(SbTransfer::Kind::kInput, Argument16(), false, false, now);
      return;
    case kTimeConstant:
      timeConstant_ = args_[0];
      dac_.SetTimeConstant(args_[0], now);
      return;
    case kOutputRate:
    case kInputRate:
      // The rate comes high byte first, the reverse of Argument16: 56h, 22h gives 5622h = 22050
      // Hz.
      dac_.SetRateHz(static_cast<std::uint32_t>(args_[0] << 8 | args_[1]), now);
      return;
    case kBlockSize:
      // Kept until the next 48h or reset, because 91h and 99h carry no count of their own.
      blockSize_ = Argument16();
      return;
    case kSilence:
      StartTransfer(SbTransfer::Kind::kSilence, Argument16(), false, false, now);
      return;
    case kHighSpeedOutput:
      StartTransfer(SbTransfer::Kind::kOutput, blockSize_, false, true, now);
      return;
    case kHighSpeedInput:
      StartTransfer(SbTransfer::Kind::kInput, blockSize_, false, true, now);
      return;
    case kSpeakerOn:
    case kSpeakerOff:
      speakerOn_ = command_ == kSpeakerOn;
      // The SB 16's output does not go through the old loudspeaker switch.
      if (!model_.sb16) dac_.SetSpeaker(speakerOn_, now);
      return;
    case kVersion:
      Queue(model_.major);
      Queue(model_.minor);
      return;
    default:
      if (IsSb16Transfer(command_)) StartSb16Transfer(now);
      return;
  }
}

void SbDsp::StartTransfer(SbTransfer::Kind kind, std::uint32_t count, bool autoInit, bool highSpeed,
                          TimeNs now) {
  SbTransfer transfer;
  transfer.kind = kind;
  // The mixer's stereo bit is sampled as the command runs; silence moves no data, so it has no
  // sides to alternate.
  transfer.alternating =
      kind != SbTransfer::Kind::kSilence && mixer_ != nullptr && mixer_->Stereo();
  transfer.autoInit = autoInit;
  transfer.highSpeed = highSpeed;
  transfer.dmaChannel = model_.dma8;
  // The count is 32 bits wide here, so FFFFh gives 65536 samples instead of wrapping to 0.
  transfer.blockSamples = count + 1;
  dac_.Start(transfer, now);
}

void SbDsp::StartSb16Transfer(TimeNs now) {
  SbTransfer transfer;
  // For example, B6h with mode 30h is 16-bit auto-initialised output, signed and stereo, on the
  // dma16 channel.
  transfer.sixteenBit = (command_ & 0xF0) == 0xB0;
  transfer.kind =
      (command_ & kSb16Input) != 0 ? SbTransfer::Kind::kInput : SbTransfer::Kind::kOutput;
  transfer.autoInit = (command_ & kSb16AutoInit) != 0;
  transfer.isSigned = (args_[0] & kModeSigned) != 0;
  transfer.stereo = (args_[0] & kModeStereo) != 0;
  transfer.interrupt16 = transfer.sixteenBit;
  transfer.dmaChannel = transfer.sixteenBit ? model_.dma16 : model_.dma8;
  // The mode byte occupies args_[0], so the count sits one place later than Argument16 reads: FFh,
  // 03h gives 3FFh + 1 = 1024.
  transfer.blockSamples = static_cast<std::uint32_t>(args_[1] | args_[2] << 8) + 1;
  dac_.Start(transfer, now);
}

}  // namespace pc
