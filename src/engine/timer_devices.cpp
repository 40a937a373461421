#include "engine/timer_devices.h"

#include <algorithm>
#include <initializer_list>

#include "engine/card_output.h"
#include "engine/interrupts_off.h"
#include "engine/mixer.h"
#include "engine/playback_state.h"
#include "engine/sound_card.h"
#include "foundation/settings.h"
#include "pc/program_interface.h"

namespace {

constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint16_t kPitCounter0 = 0x40;
constexpr std::uint16_t kPitCounter2 = 0x42;
constexpr std::uint16_t kPortB = 0x61;
constexpr std::uint8_t kSpeakerBits = 0x03;  // timer 2 gate, speaker data
constexpr std::uint16_t kOplIndex = 0x388;
constexpr std::uint16_t kOplData = 0x389;
// Latching channel 0 to time the FM set-up's note.
constexpr std::uint8_t kLatchCounter0 = 0x00;
constexpr std::uint16_t kCrestWaitCount = 2386;
// Far longer than the wait can take, for a timer that does not count.
constexpr int kCrestWaitLimit = 100'000;

struct Run {
  std::uint8_t value;
  std::uint8_t last;  // index of the run's last entry
};

// A 256-entry table from runs of equal values, in index order.
template <std::size_t N>
constexpr std::array<std::uint8_t, 256> FromRuns(const Run (&runs)[N]) {
  std::array<std::uint8_t, 256> table{};
  int index = 0;
  for (const Run& run : runs) {
    while (index <= run.last) table[index++] = run.value;
  }
  return index == 256 ? table : throw "the runs must cover 0..255";
}

constexpr Run kSpeakerRuns[] = {
    {64, 9},   {63, 21},  {62, 31},  {61, 40},  {60, 50},  {59, 60},  {58, 70},  {57, 80},
    {56, 88},  {55, 93},  {54, 97},  {53, 101}, {52, 104}, {51, 106}, {50, 108}, {49, 110},
    {48, 112}, {47, 113}, {46, 114}, {45, 115}, {44, 116}, {43, 117}, {42, 118}, {41, 119},
    {40, 120}, {39, 121}, {38, 122}, {37, 123}, {36, 124}, {35, 125}, {34, 126}, {33, 127},
    {32, 128}, {31, 129}, {30, 130}, {29, 131}, {28, 132}, {27, 133}, {26, 134}, {25, 135},
    {24, 136}, {23, 137}, {22, 138}, {21, 139}, {20, 140}, {19, 141}, {18, 142}, {17, 144},
    {16, 146}, {15, 148}, {14, 150}, {13, 153}, {12, 157}, {11, 161}, {10, 166}, {9, 175},
    {8, 187},  {7, 194},  {6, 205},  {5, 215},  {4, 225},  {3, 235},  {2, 244},  {1, 255},
};
constexpr std::array<std::uint8_t, 256> kSpeakerTable = FromRuns(kSpeakerRuns);

constexpr Run kOplLevelRuns[] = {
    {63, 1},  {62, 2},  {54, 3},  {50, 4},  {46, 5},   {44, 6},  {42, 7},  {40, 8},
    {38, 10}, {37, 11}, {36, 12}, {35, 13}, {34, 14},  {33, 15}, {32, 16}, {31, 17},
    {30, 20}, {29, 21}, {28, 23}, {27, 25}, {26, 27},  {25, 30}, {24, 32}, {23, 35},
    {22, 38}, {21, 42}, {20, 45}, {19, 50}, {18, 54},  {17, 60}, {16, 64}, {15, 71},
    {14, 76}, {13, 83}, {12, 91}, {11, 99}, {10, 109}, {9, 117}, {8, 129}, {7, 140},
    {6, 153}, {5, 166}, {4, 181}, {3, 198}, {2, 215},  {1, 234}, {0, 255},
};
constexpr std::array<std::uint8_t, 256> kOplLevelTable = FromRuns(kOplLevelRuns);

// The driver's block handler, as the device was started.
BlockPlayedHandler blockEnd = nullptr;

inline const std::uint8_t* Frame() {
  return soundBuffer.outputArea + mixer.readPosition;
}

// After each frame: the read position moves on, but never past the last frame of block B
// (after an overload or the song's end the device repeats that frame); then either the block
// is used up or the interrupt is acknowledged.
inline void FrameSent() {
  if (mixer.readPosition < playback.lastFrameOffset) {
    mixer.readPosition = static_cast<std::uint16_t>(mixer.readPosition + playback.bytesPerFrame);
  }
  if (playback.framesLeft > 1) {
    --playback.framesLeft;
    pc::Out(kPicCommand, kEndOfInterrupt);
    return;
  }
  playback.framesLeft = 0;
  blockEnd();
}

void LptDacFrame() {
  const std::uint8_t value = Frame()[0];
  pc::Out(playback.lptPort1, value);
  pc::Out(playback.lptPort2, value);
  FrameSent();
}

void LptStereoDacFrame() {
  const std::uint8_t* frame = Frame();
  pc::Out(playback.lptPort1, frame[0]);
  pc::Out(playback.lptPort2, frame[1]);
  FrameSent();
}

// Two DACs behind LPT1: a falling control bit latches the data lines, strobe into one, auto
// feed into the other; the data lines rest at FFh.
void StereoInOneFrame() {
  const std::uint8_t* frame = Frame();
  const auto control = static_cast<std::uint16_t>(playback.lptPort1 + 2);
  pc::Out(playback.lptPort1, frame[1]);
  pc::Out(control, 0xFE);
  pc::Out(control, 0xFF);
  pc::Out(playback.lptPort1, frame[0]);
  pc::Out(control, 0xFD);
  pc::Out(playback.lptPort1, 0xFF);
  FrameSent();
}

void PcSpeakerFrame() {
  pc::Out(kPitCounter2, SpeakerTable[Frame()[0]]);
  FrameSent();
}

// The level register moves at most 7 steps a frame towards the sample's attenuation.
void AdlibFrame() {
  const int target = OplLevelTable[Frame()[0]];
  const int change = std::clamp(target - playback.adlibLevel, -7, 7);
  playback.adlibLevel = static_cast<std::uint8_t>(playback.adlibLevel + change);
  pc::Out(kOplData, playback.adlibLevel);
  FrameSent();
}

void SbPlusLptDacFrame() {
  const std::uint8_t* frame = Frame();
  CardDirectOutput(frame[1]);
  pc::Out(playback.lptPort1, frame[0]);
  pc::Out(playback.lptPort2, frame[0]);
  FrameSent();
}

std::uint16_t LatchedCounter0() {
  pc::Out(kPitControl, kLatchCounter0);
  const std::uint8_t low = pc::In(kPitCounter0);
  const std::uint8_t high = pc::In(kPitCounter0);
  return static_cast<std::uint16_t>(low | high << 8);
}

}  // namespace

const std::array<std::uint8_t, 256> SpeakerTable = kSpeakerTable;
const std::array<std::uint8_t, 256> OplLevelTable = kOplLevelTable;
const std::array<std::uint8_t, 9> OplOperatorOffsets = {0, 1, 2, 8, 9, 10, 16, 17, 18};

pc::InterruptHandler TimerFrameHandler(std::uint8_t device, BlockPlayedHandler blockPlayed) {
  blockEnd = blockPlayed;
  switch (device) {
    case LptDac:
      return LptDacFrame;
    case LptStereoDac:
      return LptStereoDacFrame;
    case StereoInOne:
      return StereoInOneFrame;
    case PcSpeaker:
      return PcSpeakerFrame;
    case Adlib:
      return AdlibFrame;
    case SbPlusLptDac:
      return SbPlusLptDacFrame;
    default:
      return nullptr;
  }
}

// Channel 2 in mode 0, low byte only: each count written starts one pulse.
void SpeakerOn() {
  InterruptsOff off;
  pc::Out(kPitControl, 0x90);
  pc::Out(kPortB, static_cast<std::uint8_t>(pc::In(kPortB) | kSpeakerBits));
}

void SpeakerOff() {
  InterruptsOff off;
  pc::Out(kPortB, static_cast<std::uint8_t>(pc::In(kPortB) & ~kSpeakerBits));
  pc::Out(kPitControl, 0xB6);
}

// The chip needs time after the index and after the data; reading its status port is the delay.
void OplWrite(std::uint8_t index, std::uint8_t value) {
  pc::Out(kOplIndex, index);
  for (int i = 0; i < 4; ++i) pc::In(kOplIndex);
  pc::Out(kOplData, value);
  for (int i = 0; i < 23; ++i) pc::In(kOplIndex);
}

void OplReset() {
  OplWrite(0x01, 0x20);
  OplWrite(0x08, 0x00);
  OplWrite(0xBD, 0x00);
  for (const std::uint8_t offset : OplOperatorOffsets) {
    OplWrite(static_cast<std::uint8_t>(0x40 + offset), 0x3F);
    OplWrite(static_cast<std::uint8_t>(0x43 + offset), 0x3F);
  }
}

void OplSetUp() {
  const std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> keyOn = {
      {0x20, 0x21}, {0x60, 0xF0}, {0x80, 0xF0}, {0xC0, 0x01}, {0xE0, 0x00},
      {0x43, 0x3F}, {0xB0, 0x00}, {0xA0, 0x00}, {0xA0, 0x8F}, {0xB0, 0x2E}};
  for (const auto& [index, value] : keyOn) OplWrite(index, value);
  {
    // The note runs for a quarter of its period, to the sine's crest, then its frequency
    // drops to 0 with the key held, and the output stays there.
    InterruptsOff off;
    const std::uint16_t start = LatchedCounter0();
    for (int i = 0; i < kCrestWaitLimit; ++i) {
      if (static_cast<std::uint16_t>(start - LatchedCounter0()) >= kCrestWaitCount) break;
    }
    OplWrite(0xB0, 0x20);
    OplWrite(0xA0, 0x00);
  }
  OplWrite(0x40, 0x00);
}
