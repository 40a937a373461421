/*
 * Turns the configuration file's bytes into settings and back, working on memory only. Reading
 * checks the header text, copies the palette from its fixed place, then walks the tagged records
 * behind the 118-byte layout, and each value that passes its range check fills one optional field.
 * Writing lays out the same parts in the same order. The two directions share the tags and the
 * order of values within a record, so a change to one side must be matched in the other.
 */
#include "foundation/settings_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kPaletteBytes = 48;
constexpr std::string_view kRecordsSignature = "OSET";

enum Tag : std::uint8_t {
  kEnd = 0,
  kDevice = 1,    // play device, mixing rate (16 bits)
  kOptions = 2,   // loop, backward jumps, stereo mixing, tempo commands, defective policy
  kSpectrum = 3,  // FFT method, log scale, peak hold, bar speed
  kLights = 4,    // three light gains (16 bits each)
  kProMixer = 5,  // six levels, microphone, recording source, output filter
};

// The number of value bytes TakeRecord reads for a tag, so the two must change together. 0 marks a
// tag that has nothing to take, which ReadRecords steps over.
constexpr std::size_t RecordLength(std::uint8_t tag) {
  switch (tag) {
    case kDevice:
      return 3;
    case kOptions:
      return 5;
    case kSpectrum:
      return 4;
    case kLights:
      return 6;
    case kProMixer:
      return 9;
    default:
      return 0;
  }
}

// Low byte first: 0x50, 0x46 gives 0x4650, which is 18000.
std::uint16_t Word(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// A byte within 0..highest, or nothing.
std::optional<std::uint8_t> UpTo(std::uint8_t value, std::uint8_t highest) {
  if (value > highest) return std::nullopt;
  return value;
}

// Reads `v` without a length check: the caller must have made sure that RecordLength(tag) bytes
// are there. A value out of range leaves its own field empty and does not stop its neighbours from
// being taken.
void TakeRecord(std::uint8_t tag, const std::uint8_t* v, SavedSettings& saved) {
  switch (tag) {
    case kDevice:
      saved.playDevice = UpTo(v[0], SbPlusLptDac);
      saved.mixingRate = Word(v + 1);
      break;
    case kOptions:
      saved.loopSong = UpTo(v[0], 1);
      saved.backwardJumps = UpTo(v[1], 1);
      saved.stereoMixing = UpTo(v[2], 1);
      saved.tempoCommands = UpTo(v[3], 1);
      saved.defectivePolicy = UpTo(v[4], 2);
      break;
    case kSpectrum:
      // The range starts at 1, so UpTo does not fit here: it would let 0 through.
      if (v[0] >= 1 && v[0] <= 5) saved.fftMethod = v[0];
      saved.logScale = UpTo(v[1], 1);
      saved.peakHold = v[2];
      saved.barSpeed = v[3];
      break;
    case kLights:
      saved.lightGain = std::array<std::uint16_t, 3>{Word(v), Word(v + 2), Word(v + 4)};
      break;
    case kProMixer: {
      // The levels go to the card together: all sound, or none.
      if (std::all_of(v, v + 6, [](std::uint8_t level) { return level <= 63; })) {
        saved.mixerLevels = std::array<std::uint8_t, 6>{v[0], v[1], v[2], v[3], v[4], v[5]};
      }
      saved.micLevel = UpTo(v[6], 63);
      if (v[7] == 1 || v[7] == 2) saved.inputSource = v[7];
      saved.outFilter = UpTo(v[8], 1);
      break;
    }
    default:
      break;
  }
}

void ReadRecords(std::span<const std::uint8_t> bytes, SavedSettings& saved) {
  if (bytes.size() < kRecordsSignature.size() ||
      std::memcmp(bytes.data(), kRecordsSignature.data(), kRecordsSignature.size()) != 0) {
    return;
  }
  std::size_t at = kRecordsSignature.size();
  // Three bytes are the smallest record: tag, length and check byte. Fewer left over end the walk.
  while (at + 3 <= bytes.size()) {
    const std::uint8_t tag = bytes[at];
    const std::uint8_t length = bytes[at + 1];
    // Must come before the sum, which reads all `length` + 3 bytes of the record.
    if (at + 3 + length > bytes.size()) return;
    std::uint8_t sum = 0;
    // The check byte is summed too, so a sound record comes to 0 in eight bits.
    for (std::size_t i = at; i < at + 3 + length; ++i)
      sum = static_cast<std::uint8_t>(sum + bytes[i]);
    if (sum != 0) return;
    if (tag == kEnd) return;
    const std::size_t expected = RecordLength(tag);
    // A record shorter than expected is skipped whole, as TakeRecord would read past its values. A
    // longer one is taken, and the step below uses its stored length, so the extra bytes are
    // passed over.
    if (expected != 0 && length >= expected) TakeRecord(tag, bytes.data() + at + 2, saved);
    at += 3 + length;
  }
}

// Appends one record and its check byte. For the device record with values 8, 0x50, 0x46 the sum
// is 1 + 3 + 8 + 80 + 70 = 162, so the check byte is 256 - 162 = 94. For the end record the sum is
// 0, and 0x100 narrows to 0.
void PutRecord(std::vector<std::uint8_t>& out, std::uint8_t tag,
               std::initializer_list<std::uint8_t> values) {
  std::uint8_t sum = static_cast<std::uint8_t>(tag + values.size());
  out.push_back(tag);
  out.push_back(static_cast<std::uint8_t>(values.size()));
  for (const std::uint8_t value : values) {
    out.push_back(value);
    sum = static_cast<std::uint8_t>(sum + value);
  }
  out.push_back(static_cast<std::uint8_t>(0x100 - sum));
}

std::uint8_t Low(std::uint16_t value) {
  return static_cast<std::uint8_t>(value);
}
std::uint8_t High(std::uint16_t value) {
  return static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// Gives up in stages: a wrong header gives nothing, a file under 53 + 48 = 101 bytes gives no
// palette, and one of up to 118 bytes gives the palette alone. Damage among the records never
// costs the palette, which is stored first.
SavedSettings ReadSettingsFile(std::span<const std::uint8_t> bytes) {
  SavedSettings saved;
  const std::size_t headerLength = std::strlen(kConfigHeader);
  // The header's own length byte is not read: any value there is accepted.
  if (bytes.size() < 1 + headerLength ||
      std::memcmp(bytes.data() + 1, kConfigHeader, headerLength) != 0) {
    return saved;
  }
  // A file cut short within its unused tail still holds a whole palette.
  if (bytes.size() < kConfigPaletteOffset + kPaletteBytes) return saved;
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint8_t* rgb = bytes.data() + kConfigPaletteOffset + 3 * i;
    palette[i] = PaletteEntry{rgb[0], rgb[1], rgb[2]};
  }
  saved.palette = palette;
  if (bytes.size() > kConfigFileBytes) ReadRecords(bytes.subspan(kConfigFileBytes), saved);
  return saved;
}

std::vector<std::uint8_t> SettingsFileBytes(const Settings& values) {
  // Starting from zeros leaves the gaps around the header and the palette at 0.
  std::vector<std::uint8_t> out(kConfigFileBytes, 0);
  const std::size_t headerLength = std::strlen(kConfigHeader);
  out[0] = static_cast<std::uint8_t>(headerLength);
  std::memcpy(out.data() + 1, kConfigHeader, headerLength);
  for (std::size_t i = 0; i < values.GuiPalette.size(); ++i) {
    const PaletteEntry& entry = values.GuiPalette[i];
    out[kConfigPaletteOffset + 3 * i] = entry.red;
    out[kConfigPaletteOffset + 3 * i + 1] = entry.green;
    out[kConfigPaletteOffset + 3 * i + 2] = entry.blue;
  }
  out.insert(out.end(), kRecordsSignature.begin(), kRecordsSignature.end());
  PutRecord(out, kDevice, {values.playDevice, Low(values.mixingRate), High(values.mixingRate)});
  PutRecord(out, kOptions,
            {values.loopSong, values.backwardJumps, values.stereoMixing, values.tempoCommands,
             values.defectivePolicy});
  PutRecord(out, kSpectrum, {values.fftMethod, values.logScale, values.peakHold, values.barSpeed});
  const auto& gain = values.lightGain;
  PutRecord(
      out, kLights,
      {Low(gain[0]), High(gain[0]), Low(gain[1]), High(gain[1]), Low(gain[2]), High(gain[2])});
  // Levels never read from the card are not the user's: the card's own stay.
  if (values.inputSource != 0) {
    const auto& level = values.mixerLevels;
    PutRecord(out, kProMixer,
              {level[0], level[1], level[2], level[3], level[4], level[5], values.micLevel,
               values.inputSource, values.outFilter});
  }
  PutRecord(out, kEnd, {});
  return out;
}
