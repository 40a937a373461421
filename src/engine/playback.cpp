#include "engine/playback.h"

#include <algorithm>

#include "engine/card_output.h"
#include "engine/device_table.h"
#include "engine/interrupts_off.h"
#include "engine/mixer.h"
#include "engine/sequencer.h"
#include "engine/sound_card.h"
#include "engine/timer_devices.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "pc/program_interface.h"

PlaybackState playback;

namespace {

constexpr std::uint32_t kPitHz = 1'193'182;
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint16_t kPitCounter0 = 0x40;
// Channel 0, low then high byte, mode 3: what the BIOS itself programs.
constexpr std::uint8_t kTimer0SquareWave = 0x36;
// 50 blocks × 23,863 / 65,536 ≈ 18.2065 calls a second: the BIOS's own tick rate.
constexpr std::uint16_t kBiosTickShare = 23'863;
constexpr std::uint8_t kAdlibStartLevel = 8;
constexpr std::uint16_t kLowestOverloadRate = 1000;
constexpr std::uint16_t kDefaultFramesPerTick = 32;
// A pass comes every 20 ms; a wait for one longer than this will not end.
constexpr std::uint32_t kPassWaitBiosTicks = 2;
constexpr int kPassWaitHalts = 65'536;
// The mixing work of a block, in frames of one channel: four channels and the conversion.
constexpr std::uint32_t kMixUnitsPerFrame = 5;

// CMOS real-time clock.
constexpr std::uint16_t kCmosIndex = 0x70;
constexpr std::uint16_t kCmosData = 0x71;
constexpr std::uint8_t kCmosSeconds = 0x00;
constexpr std::uint8_t kCmosMinutes = 0x02;
constexpr std::uint8_t kCmosHours = 0x04;

// The device in `settings`, a number outside the table taken as `PcSpeaker`.
std::uint8_t CurrentDevice() {
  if (settings.playDevice >= kDeviceCount) settings.playDevice = PcSpeaker;
  return settings.playDevice;
}

bool IsStereoCard(std::uint8_t device) {
  return device == SoundBlasterPro || device == Sb16Stereo;
}

// The step form of the scopes: fraction in the low byte, whole frames × 8 in the high byte.
std::uint16_t ScopeStep(std::uint32_t step) {
  return static_cast<std::uint16_t>(((step >> 8) * 8) << 8 | (step & 0xFF));
}

void AcknowledgeInterrupt() {
  if (playback.cardDevice) {
    AcknowledgeCardInterrupt();
  } else {
    pc::Out(kPicCommand, kEndOfInterrupt);
  }
}

std::uint8_t FromBcd(std::uint8_t value) {
  return static_cast<std::uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

std::uint8_t ReadCmos(std::uint8_t index) {
  pc::Out(kCmosIndex, index);
  return pc::In(kCmosData);
}

// The rate a card produces for a request, with its time constant.
std::uint32_t CardRate(std::uint8_t device, std::uint32_t r) {
  if (device == SoundBlaster) {
    playback.timeConstant = static_cast<std::uint16_t>(256 - 1'000'000 / r);
    return 1'000'000 / (256 - playback.timeConstant);
  }
  // The high-speed modes: a card without an SB 16 runs the Pro's stereo at twice the frame rate.
  const bool doubled = device == SoundBlasterPro && !soundCard.sb16Present;
  playback.highSpeedSetting = 65'536 - 256'000'000 / (doubled ? 2 * r : r);
  playback.timeConstant = static_cast<std::uint16_t>(playback.highSpeedSetting / 256);
  const bool sb16Mode = soundCard.sb16Present || device == Sb16Mono || device == Sb16Stereo;
  if (sb16Mode && playback.timeConstant == 200) playback.timeConstant = 201;
  const std::uint32_t rate = 1'000'000 / (256 - playback.timeConstant);
  return doubled ? rate / 2 : rate;
}

// The frames of one tick at the rate and the song's tempo: 2.5 s / tempo, rounded down as the
// rate / 50 of a block is (at 125 the two are equal).
std::uint16_t TickFrames() {
  const std::uint32_t frames = std::uint32_t{settings.mixingRate} * 5 / (2u * CurrentTempo());
  return static_cast<std::uint16_t>(std::max<std::uint32_t>(frames, 1));
}

// A new rate stretches what is left of the tick running, so that it ends where its share of
// the song ends.
void RescaleTick() {
  const std::uint16_t frames = TickFrames();
  if (playback.tickFrames == 0 || playback.framesToTick == 0) {
    playback.framesToTick = frames;
  } else {
    const std::uint32_t left = std::uint32_t{playback.framesToTick} * frames / playback.tickFrames;
    playback.framesToTick = static_cast<std::uint16_t>(std::max<std::uint32_t>(left, 1));
  }
  playback.tickFrames = frames;
}

// One block of output with the ticks that fall due in it: the frames up to a tick are mixed
// with the song as it stood, then the tick runs. At 125 beats per minute the only tick comes at
// the block's end, as 50 ticks a second always had it.
void MixBlockAndTicks() {
  BeginBlock();
  ++playback.blocksMixed;
  const std::uint16_t frames = std::min(playback.framesPerTick, kMaxFramesPerBlock);
  std::uint16_t mixed = 0;
  while (mixed < frames) {
    const std::uint16_t run = std::min<std::uint16_t>(frames - mixed, playback.framesToTick);
    MixFrames(mixed, run);
    mixed = static_cast<std::uint16_t>(mixed + run);
    playback.framesToTick = static_cast<std::uint16_t>(playback.framesToTick - run);
    if (playback.framesToTick != 0) continue;
    SequencerTick();
    ++sequencer.tickCount;
    sequencer.songTimeNs += TickNs(CurrentTempo());
    playback.tickFrames = playback.framesToTick = TickFrames();
    if (sequencer.songEnded != 0) {
      // The song ends with its last tick, not with the block.
      SilenceFrames(mixed, static_cast<std::uint16_t>(frames - mixed));
      break;
    }
  }
}

}  // namespace

void SetBlockGeometry(std::uint16_t frames) {
  playback.framesPerTick = frames;
  playback.triggerWindow = static_cast<std::uint16_t>(frames / 4);
  const std::uint32_t span = static_cast<std::uint32_t>(frames - playback.triggerWindow) * 256;
  playback.voiceScopeStep = ScopeStep(span / 180);
  playback.masterScopeStep = ScopeStep(span / 255);
}

void ProgramSystemTimer(std::uint16_t divisor) {
  // Held off so that no handler can come between the control byte and the count.
  InterruptsOff off;
  pc::Out(kPitControl, kTimer0SquareWave);
  pc::Out(kPitCounter0, static_cast<std::uint8_t>(divisor));
  pc::Out(kPitCounter0, static_cast<std::uint8_t>(divisor >> 8));
}

void EngineDefaults() {
  playback = PlaybackState{};
  mixer = MixerState{};
  soundBuffer = SoundBuffer{};
  passToggle = 0;
  if (const std::uint16_t port = BiosParallelPort(1); port != 0) playback.lptPort1 = port;
  if (const std::uint16_t port = BiosParallelPort(2); port != 0) playback.lptPort2 = port;
}

void EngineStartup() {
  sequencer.voiceEnabled.fill(1);
  AllocateSoundBuffer();
  playing = false;
  sequencer.tickCount = 0;
  sequencer.songTimeNs = 0;
  settings.stereoMixing = 0;
  SetBlockGeometry(kDefaultFramesPerTick);
  playback.framesLeft = kDefaultFramesPerTick;
  // What a stop puts back even if nothing was ever started.
  playback.savedTimerHandler = GetInterruptVector(kTimerVector);
}

void SetMixingRate(std::uint16_t requested) {
  const std::uint8_t device = CurrentDevice();
  const std::uint32_t r = std::clamp(requested, MinimumRate(device), MaximumRate(device));
  const std::uint16_t previousTimeConstant = playback.timeConstant;
  std::uint32_t rate;
  if (DeviceEntry(device).card) {
    rate = CardRate(device, r);
  } else {
    playback.timerDivisor = static_cast<std::uint16_t>(kPitHz / r);
    rate = kPitHz / playback.timerDivisor;
  }
  settings.mixingRate = static_cast<std::uint16_t>(rate);
  sequencer.stepConstant = kPeriodClock / rate;
  playback.bytesPerFrame = BytesPerFrame(device);
  SetBlockGeometry(static_cast<std::uint16_t>(rate / 50));
  RescaleTick();
  playback.framesLeft = playback.framesPerTick;
  playback.lastFrameOffset =
      static_cast<std::uint16_t>((2 * playback.framesPerTick - 1) * playback.bytesPerFrame);
  if (playback.timeConstant != previousTimeConstant) playback.reprogramCard = true;
  if (playing && !playback.cardDevice) ProgramSystemTimer(playback.timerDivisor);
  RecomputeSteps();
}

void OverloadStep() {
  const std::uint8_t device = CurrentDevice();
  std::uint32_t r;
  if (!DeviceEntry(device).card) {
    const std::uint32_t rate = std::max<std::uint32_t>(settings.mixingRate, 1);
    r = kPitHz / (kPitHz / rate + 1);
  } else if (device == SoundBlaster) {
    r = 1'000'000 / (257 - std::min<std::uint32_t>(playback.timeConstant, 256));
  } else {
    const std::uint32_t next =
        65'536 - std::min<std::uint32_t>(playback.highSpeedSetting, 65'535) + 1;
    const bool doubled = device == SoundBlasterPro && !soundCard.sb16Present;
    r = 256'000'000 / (doubled ? 2 * next : next);
  }
  r = std::clamp<std::uint32_t>(r, kLowestOverloadRate, 65'535);
  SetMixingRate(static_cast<std::uint16_t>(r));
}

void BlockHandler() {
  if (playback.blockBusy) {
    // The block ended before the previous one was mixed: the processor cannot keep up.
    OverloadStep();
    AcknowledgeInterrupt();
    return;
  }
  AcknowledgeInterrupt();
  pc::Sti();
  if (sequencer.songEnded != 0) {
    passToggle = static_cast<std::uint8_t>(3 - passToggle);
    playback.framesLeft = 1;
    return;
  }
  playback.blockBusy = true;
  playback.tickCredit = static_cast<std::uint8_t>(playback.tickCredit + 4);
  playback.framesLeft = playback.framesPerTick;
  MixBlockAndTicks();
  ConvertBlock();
  pc::ChargeMixing(playback.framesPerTick * kMixUnitsPerFrame);
  if (!playback.cardDevice) {
    const std::uint32_t sum = std::uint32_t{playback.biosTickAccumulator} + kBiosTickShare;
    playback.biosTickAccumulator = static_cast<std::uint16_t>(sum);
    if (sum > 0xFFFF) pc::CallFar(playback.savedTimerHandler);
  }
  playback.blockBusy = false;
}

bool AwaitMixingPass(std::uint8_t seen) {
  const std::uint32_t start = BiosTickCount();
  for (int halts = 0; passToggle == seen; ++halts) {
    if (BiosTickCount() - start >= kPassWaitBiosTicks || halts >= kPassWaitHalts) return false;
    pc::Halt();
  }
  return true;
}

void StartDevice() {
  if (playing && playback.cardDevice) {
    StopCardOutput(IsStereoCard(playback.startedDevice));
  } else {
    SpeakerOff();
    if (playing && !playback.blockBusy) {
      // Switch at a block boundary.
      AwaitMixingPass(passToggle);
      ProgramSystemTimer(0);
      SetInterruptVector(kTimerVector, playback.savedTimerHandler);
    }
  }

  std::uint8_t device = CurrentDevice();
  if (DeviceEntry(device).card && !CardOutputAvailable()) {
    // No card driver: the program's start device plays instead.
    settings.playDevice = device = PcSpeaker;
  }
  if (soundBuffer.outputArea == nullptr) AllocateSoundBuffer();
  mixer.currentBlock = OutputBlock::kA;
  mixer.readPosition = 0;
  FillSoundBuffer(device);

  if (soundCard.sb16Present) ResetCardDsp();

  playback.timeConstant = 0;
  playback.reprogramCard = true;
  playing = false;
  SetMixingRate(settings.mixingRate);
  playing = true;
  playback.sixteenBitOutput = false;
  playback.startedDevice = device;

  if (DeviceEntry(device).card) {
    StartCardOutput(BlockHandler);
    return;
  }
  playback.cardDevice = false;
  playback.stereoOutput = DeviceEntry(device).format == FrameFormat::kStereo8;
  playback.swappedStereo = false;
  if (device == PcSpeaker) SpeakerOn();
  if (device == Adlib) {
    OplReset();
    OplSetUp();
    playback.adlibLevel = kAdlibStartLevel;
  }
  // The handler goes in once the chips are set up: an interrupt during the FM chip's register
  // sequence would write a level into whichever register was selected.
  SetInterruptHandler(kTimerVector, TimerFrameHandler(device, BlockHandler));
  ProgramSystemTimer(playback.timerDivisor);
}

void StartPlayback() {
  if (playing) StopPlayback();
  playback.savedTimerHandler = GetInterruptVector(kTimerVector);
  if (const std::uint8_t vector = CardInterruptVector(); vector != 0) {
    playback.savedCardHandler = GetInterruptVector(vector);
  }
  ResetSequencer();
  playback.tickFrames = 0;  // the first tick is a whole one at the start tempo
  filterToggleRequest = false;
  if (soundBuffer.outputArea == nullptr) AllocateSoundBuffer();
  mixer.currentBlock = OutputBlock::kA;
  mixer.readPosition = 0;
  FillSoundBuffer(CurrentDevice());
  playback.blockBusy = false;
  playback.cardDevice = false;
  playback.stereoOutput = false;
  StartDevice();
  playing = true;
}

void ResumePlayback() {
  if (playing) StopPlayback();
  mixer.currentBlock = OutputBlock::kA;
  StartDevice();
  playing = true;
}

void StopPlayback() {
  // Nothing runs: there is nothing to put back (and no saved handler to trust).
  if (!playing) return;
  const std::uint8_t device = playback.startedDevice;
  if (playback.cardDevice) {
    StopCardOutput(device == SoundBlasterPro);
  } else {
    ProgramSystemTimer(0);
    SetInterruptVector(kTimerVector, playback.savedTimerHandler);
  }
  ResyncClock();
  if (device == PcSpeaker) SpeakerOff();
  if (device == Adlib) OplReset();
  playing = false;
}

void ResyncClock() {
  const std::uint8_t seconds = FromBcd(ReadCmos(kCmosSeconds));
  const std::uint8_t minutes = FromBcd(ReadCmos(kCmosMinutes));
  const std::uint8_t hours = FromBcd(ReadCmos(kCmosHours));
  SetSystemTime(hours, minutes, seconds, 0);
}
