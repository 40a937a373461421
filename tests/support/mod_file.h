/*
 * Builds MOD files in memory. The defaults of ModFile already describe a one-pattern song, so a
 * test sets only what it cares about, and Bytes lays the fields out in file order: title, sample
 * headers, orders, signature, patterns, sample data. ToneSong fills in such a song with steady
 * tones of known pitch.
 */
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

// Bytes of a MOD file, written field by field as a tracker would save them.
struct ModFile {
  struct Sample {
    std::string name;
    std::uint16_t lengthWords = 0;
    std::uint8_t finetune = 0;
    std::uint8_t volume = 64;
    std::uint16_t repeatStartWords = 0;
    std::uint16_t repeatLengthWords = 1;
    std::vector<std::uint8_t> data{};  // the sample's bytes; empty: a generated ramp
  };
  // One note of a pattern, written over `patternFill`.
  struct Cell {
    int pattern = 0;
    int row = 0;
    int channel = 0;
    int sample = 0;  // 1..31, 0 = none
    std::uint16_t period = 0;
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
  };

  std::string title = "test song";
  // Must keep an entry for each header written, 31 or 15, because Bytes indexes it without a
  // check; the orders likewise need all 128.
  std::vector<Sample> samples = std::vector<Sample>(31);
  std::uint8_t songLength = 1;
  std::uint8_t restart = 127;
  std::vector<std::uint8_t> orders = std::vector<std::uint8_t>(128, 0);
  std::string signature = "M.K.";  // empty: a 15-sample file
  // Not derived from the orders or cells. It must exceed the highest pattern a cell names, or that
  // cell's bytes would land outside the pattern area.
  int patterns = 1;
  std::uint8_t patternFill = 0;  // every pattern byte
  std::vector<Cell> cells;

  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out;
    // Writes exactly `size` bytes: longer text is cut, shorter text filled with zeros.
    auto put = [&out](const std::string& text, std::size_t size) {
      for (std::size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? text[i] : 0);
    };
    // High byte first, as the format wants: 428 is 0x01AC and becomes 01 AC.
    auto word = [&out](std::uint16_t value) {
      out.push_back(static_cast<std::uint8_t>(value >> 8));
      out.push_back(static_cast<std::uint8_t>(value));
    };
    const std::size_t headers = signature.empty() ? 15 : 31;
    put(title, 20);
    for (std::size_t i = 0; i < headers; ++i) {
      const Sample& s = samples[i];
      put(s.name, 22);
      word(s.lengthWords);
      out.push_back(s.finetune);
      out.push_back(s.volume);
      word(s.repeatStartWords);
      word(s.repeatLengthWords);
    }
    out.push_back(songLength);
    out.push_back(restart);
    for (std::size_t i = 0; i < 128; ++i) out.push_back(orders[i]);
    if (!signature.empty()) put(signature, 4);
    const std::size_t patternStart = out.size();
    // A pattern is 64 rows of 4 channels with 4 bytes each, 1024 in all.
    out.insert(out.end(), static_cast<std::size_t>(patterns) * 1024, patternFill);
    for (const Cell& cell : cells) {
      // Row 2, channel 3 lies 2 × 16 + 3 × 4 = 44 bytes into its pattern. The pointer stays valid
      // because nothing is appended to the vector in this loop.
      std::uint8_t* bytes =
          out.data() + patternStart + cell.pattern * 1024 + cell.row * 16 + cell.channel * 4;
      // The sample number is split over two bytes around the period. Sample 17, period 428 and
      // effect 12 with parameter 0 give 11 AC 1C 00. A period above 0xFFF would spill into the
      // sample's bits.
      bytes[0] = static_cast<std::uint8_t>((cell.sample & 0xF0) | (cell.period >> 8));
      bytes[1] = static_cast<std::uint8_t>(cell.period);
      bytes[2] = static_cast<std::uint8_t>((cell.sample & 0x0F) << 4 | (cell.effect & 0x0F));
      bytes[3] = cell.parameter;
    }
    for (std::size_t i = 0; i < headers; ++i) {
      const Sample& s = samples[i];
      // The header's length decides how much is written: missing data becomes zeros and surplus is
      // dropped. The generated ramp starts at 16 times the sample's index and wraps after 255.
      for (std::uint32_t b = 0; b < s.lengthWords * 2u; ++b) {
        out.push_back(s.data.empty() ? static_cast<std::uint8_t>(i * 16 + b)
                                     : (b < s.data.size() ? s.data[b] : 0));
      }
    }
    return out;
  }
};

// A module whose four channels hold one looped 32-byte sine cycle each from row 0 on, at the
// given periods: channel k sounds at 3,579,546 / (32 · period) Hz for as long as the song plays.
inline ModFile ToneSong(const std::vector<std::array<std::uint16_t, 4>>& periodsPerOrder) {
  ModFile song;
  song.samples[0].lengthWords = 16;
  song.samples[0].repeatStartWords = 0;
  song.samples[0].repeatLengthWords = 16;
  song.samples[0].data.resize(32);
  for (int i = 0; i < 32; ++i) {
    // A peak of 100 fits a signed byte; the trough at i = 24 is −100, stored as 156.
    const long value = std::lround(100 * std::sin(2 * M_PI * i / 32));
    song.samples[0].data[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(value));
  }
  song.songLength = static_cast<std::uint8_t>(periodsPerOrder.size());
  song.patterns = static_cast<int>(periodsPerOrder.size());
  for (std::size_t order = 0; order < periodsPerOrder.size(); ++order) {
    // Each order gets a pattern of its own, so at most 128 sets of periods fit the order table.
    song.orders[order] = static_cast<std::uint8_t>(order);
    for (int channel = 0; channel < 4; ++channel) {
      const std::uint16_t period = periodsPerOrder[order][channel];
      // Sample numbers count from 1, so 1 here means samples[0].
      song.cells.push_back(ModFile::Cell{static_cast<int>(order), 0, channel, 1, period, 0, 0});
    }
  }
  return song;
}

}  // namespace testing_support
