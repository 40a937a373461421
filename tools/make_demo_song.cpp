// Builds the demo song: a 31-sample "M.K." module, from a text recipe (data/demo_song.txt).
//
//   make_demo_song RECIPE OUT.mod
//
// The samples are synthesised here from the recipe's parameters, the patterns are written as
// tracker text. The same recipe always gives the same bytes: the synthesis uses only IEEE
// additions, multiplications and divisions (no library maths, built without contraction), so
// nothing depends on the host's maths library.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Turns recipe text into module bytes in two stages. ReadRecipe walks the lines once, synthesising
// each sample as it meets it and collecting tracks, patterns and orders in a Song; ModuleBytes
// then scales the waves to bytes and lays everything out in file order. A track is copied into a
// pattern when the channel line is read, so it must be defined earlier in the recipe, and
// redefining it later leaves that pattern as it was. The output file is opened only after the
// whole module is built, so a faulty recipe does not touch an existing one.
constexpr int kRows = 64;
constexpr int kChannels = 4;
constexpr int kSampleSlots = 31;
constexpr double kPi = 3.14159265358979323846;

// Amiga periods of C-1 .. B-3 at finetune 0.
constexpr std::array<int, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 340, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// The only exception type main catches, so a fault in the recipe must be thrown as this to end in
// a message and exit status 1.
struct RecipeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// --- Arithmetic that every host computes alike -------------------------------------------------

// sin(2π·cycles), by a Taylor series on the quarter wave.
double SinCycles(double cycles) {
  // The cast truncates toward zero, so a negative input leaves a negative remainder that the next
  // line lifts: -0.25 becomes 0.75.
  double phase = cycles - static_cast<double>(static_cast<long long>(cycles));
  if (phase < 0) phase += 1;
  double sign = 1;
  // The second half wave is the first one negated, and the falling quarter mirrors the rising one:
  // 0.9 becomes 0.4 with sign -1, then 0.1. That keeps x within π/2, where the first term left out
  // of the series is below 3e-16.
  if (phase >= 0.5) {
    phase -= 0.5;
    sign = -1;
  }
  if (phase > 0.25) phase = 0.5 - phase;
  const double x = 2 * kPi * phase;
  double term = x;
  double sum = x;
  for (int n = 1; n < 10; ++n) {
    // Each term comes from the one before, so no powers or factorials are needed: the first step
    // turns x into -x³/6.
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sign * sum;
}

// e^x for the small negative exponents of per-sample decay factors.
double Exp(double x) {
  int halvings = 0;
  // The series is short, so x is first brought within ±0.5 and the result squared once per
  // halving, as e^x = (e^(x/2))². For x = -3 that is three halvings to -0.375, then three
  // squarings.
  while (x < -0.5 || x > 0.5) {
    x /= 2;
    ++halvings;
  }
  double term = 1;
  double sum = 1;
  for (int n = 1; n < 16; ++n) {
    term *= x / n;
    sum += term;
  }
  for (int i = 0; i < halvings; ++i) sum *= sum;
  return sum;
}

// A fixed noise source (xorshift32), values in [-1, 1).
class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // 2147483648 is 2^31, so the state is first mapped to 0..2: a state of 0x80000000 gives 0.0.
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  // Must not be zero, since shifting and XORing zero gives zero for ever. Each drum creates its
  // own Noise, so adding or reordering samples leaves the noise in the others unchanged.
  std::uint32_t state_ = 0x2545F491u;
};

// --- Recipe ------------------------------------------------------------------------------------

struct Params {
  // Raw text, converted only when a generator asks for the key. A key given twice keeps its last
  // value.
  std::map<std::string, std::string> values;
  int line = 0;

  bool Has(const std::string& key) const { return values.count(key) != 0; }
  // The fallback serves only a missing key. A value that is present must be a number to its last
  // character: for "12x" stod uses two of three characters, and the value is refused.
  double Number(const std::string& key, double fallback) const {
    auto found = values.find(key);
    if (found == values.end()) return fallback;
    try {
      std::size_t used = 0;
      // stod throws on text without a number and on overflow; the empty handler lets both fall
      // through to the same error as trailing characters.
      const double value = std::stod(found->second, &used);
      if (used == found->second.size()) return value;
    } catch (const std::exception&) {
    }
    throw RecipeError(key + " is not a number: " + found->second);
  }
  std::vector<double> List(const std::string& key) const {
    std::vector<double> list;
    auto found = values.find(key);
    if (found == values.end()) return list;
    std::stringstream items(found->second);
    std::string item;
    while (std::getline(items, item, ',')) {
      // Wrapping the item in a one-entry Params gives list items the same strict check and the
      // same error text as single numbers.
      Params one{{{key, item}}, line};
      list.push_back(one.Number(key, 0));
    }
    return list;
  }
};

struct Sample {
  std::string name;
  std::vector<double> wave;  // before scaling to bytes
  // Both loop values count bytes from the start of the wave; ModuleBytes halves them to words, so
  // they must be even.
  int loopStart = 0;
  int loopLength = 0;  // 0: plays once
  int volume = 0;
  // Share of the byte range that the loudest point is scaled to: 0.5 brings the peak to about 64
  // instead of 127.
  double level = 1.0;
};

// A default cell is an empty row: note -1 and the zeros come out as four zero bytes in the module.
struct Cell {
  int note = -1;  // index into kPeriods
  int sample = 0;
  int command = 0;
  int parameter = 0;
};

using Track = std::vector<Cell>;

struct Song {
  std::string title;
  // Recipe sample number n sits at index n - 1. Slots the recipe skips keep an empty wave but
  // still get a header.
  std::array<Sample, kSampleSlots> samples;
  std::map<std::string, Track> tracks;
  // Every channel of a stored pattern holds exactly kRows cells, which ModuleBytes relies on when
  // it indexes by row.
  std::map<int, std::array<Track, kChannels>> patterns;
  std::vector<int> orders;
};

// --- Synthesis ---------------------------------------------------------------------------------

// A drum whose pitch falls from f0 to f1: a kick.
std::vector<double> MakeKick(const Params& p) {
  const int length = static_cast<int>(p.Number("length", 3000));
  const double rate = p.Number("rate", 8363);
  const double f0 = p.Number("f0", 160);
  const double f1 = p.Number("f1", 50);
  // Applied once per sample, this factor makes the value fall to 1/e after `sweep` seconds: 0.04 s
  // at rate 8363 is about 335 samples.
  const double sweepFactor = Exp(-1 / (p.Number("sweep", 0.04) * rate));
  const double decayFactor = Exp(-1 / (p.Number("decay", 0.15) * rate));
  const double click = p.Number("click", 0.0);
  // One millisecond of samples, 8 at rate 8363.
  const int clickLength = static_cast<int>(rate / 1000);
  Noise noise;
  std::vector<double> wave(length);
  double phase = 0;
  double sweep = 1;
  double amplitude = 1;
  for (int i = 0; i < length; ++i) {
    wave[i] = amplitude * SinCycles(phase);
    // The click fades linearly, from full at i = 0 to 1/8 at i = 7 when it lasts 8 samples. It is
    // added on top of the tone, outside the amplitude decay.
    if (i < clickLength) wave[i] += click * noise.Next() * (clickLength - i) / clickLength;
    // The phase is summed in cycles step by step because the frequency changes with every sample;
    // computing it as frequency times time would bend the sweep.
    phase += (f1 + (f0 - f1) * sweep) / rate;
    sweep *= sweepFactor;
    amplitude *= decayFactor;
  }
  return wave;
}

// Filtered noise with an optional tone: snares and hats.
std::vector<double> MakeNoiseDrum(const Params& p) {
  const int length = static_cast<int>(p.Number("length", 2000));
  const double rate = p.Number("rate", 8363);
  const double tone = p.Number("tone", 0);
  const double toneLevel = p.Number("tone_level", 0);
  const double toneFactor = Exp(-1 / (p.Number("tone_decay", 0.05) * rate));
  const double noiseLevel = p.Number("noise_level", 1);
  const double decayFactor = Exp(-1 / (p.Number("decay", 0.1) * rate));
  const double lowpass = p.Number("lowpass", 1);    // one-pole coefficient, 1 = open
  const double highpass = p.Number("highpass", 0);  // mix of the first difference
  Noise noise;
  std::vector<double> wave(length);
  double smooth = 0;
  double previous = 0;
  double toneAmplitude = 1;
  double noiseAmplitude = 1;
  for (int i = 0; i < length; ++i) {
    // Moves a fraction of the way toward the new noise value: 1 passes the noise unchanged, 0.25
    // goes a quarter of the way and dulls it.
    smooth += lowpass * (noise.Next() - smooth);
    // Subtracts the last smoothed value, not the last shaped one, so highpass 1 gives the plain
    // difference of neighbours and 0 leaves the noise alone.
    const double shaped = smooth - highpass * previous;
    previous = smooth;
    // Noise and tone decay independently. The tone's pitch is constant, so its phase can come
    // straight from i, and a tone of 0 Hz adds nothing because its sine stays at 0.
    wave[i] = noiseLevel * noiseAmplitude * shaped +
              toneLevel * toneAmplitude * SinCycles(tone * i / rate);
    toneAmplitude *= toneFactor;
    noiseAmplitude *= decayFactor;
  }
  return wave;
}

// A looped tone from harmonic amplitudes, `cycle` bytes a period (64: a C at period 428). With
// three voices the loop holds spread − 1, spread and spread + 1 periods of them: a chorus whose
// beating repeats seamlessly. An attack timbre may lead into the loop over whole periods.
Sample MakeWave(const Params& p) {
  const int cycle = static_cast<int>(p.Number("cycle", 64));
  const std::vector<double> harmonics = p.List("harmonics");
  std::vector<double> attack = p.List("attack");
  // Without an attack list there is no lead-in, whatever attack_cycles says, and the loop starts
  // at byte 0.
  const int attackCycles = attack.empty() ? 0 : static_cast<int>(p.Number("attack_cycles", 8));
  const int voices = static_cast<int>(p.Number("voices", 1));
  // A single voice repeats exactly after one period, so its loop needs no more than that.
  const int spread = voices == 1 ? 1 : static_cast<int>(p.Number("spread", 64));
  const double sideLevel = p.Number("side_level", 0.7);
  if (harmonics.empty()) throw RecipeError("a wave needs harmonics=");
  if (voices != 1 && voices != 3) throw RecipeError("voices is 1 or 3");
  // Even, because the module stores lengths and loop points in two-byte words and an odd cycle
  // would lose a byte when halved.
  if (cycle < 8 || cycle % 2 != 0) throw RecipeError("cycle must be even and at least 8");
  // The harmonic loop below runs to attack.size(), so the attack list is padded with zeros;
  // otherwise a shorter one would cut off the upper harmonics of the steady tone.
  attack.resize(std::max(attack.size(), harmonics.size()), 0.0);

  Sample sample;
  const int loopLength = cycle * spread;
  const int length = cycle * attackCycles + loopLength;
  sample.loopStart = cycle * attackCycles;
  sample.loopLength = loopLength;
  sample.wave.resize(length);
  for (int i = 0; i < length; ++i) {
    // Morph from the attack timbre to the loop's over the attack periods.
    const double morph = i < sample.loopStart ? 1.0 - static_cast<double>(i) / sample.loopStart : 0;
    double value = 0;
    for (int v = 0; v < voices; ++v) {
      // With spread 64 the voices fit 63, 64 and 65 periods into the loop, a detuning of about 1.6
      // % to each side.
      const int periods = voices == 1 ? 1 : spread - 1 + v;
      const double gain = (voices == 3 && v != 1) ? sideLevel : 1.0;
      // Phase counts from the start of the sample, attack included. Moving on by the loop length
      // adds a whole number of periods for each voice, so the loop end meets its start wherever
      // the loop begins.
      const double cycles =
          static_cast<double>(i) * periods / (static_cast<double>(cycle) * spread);
      for (std::size_t h = 0; h < attack.size(); ++h) {
        const double steady = h < harmonics.size() ? harmonics[h] : 0.0;
        // A straight mix of the two timbres: with 0.8 in the attack and 0.4 in the loop, halfway
        // through the attack gives 0.6.
        const double amplitude = steady + morph * (attack[h] - steady);
        if (amplitude != 0) value += gain * amplitude * SinCycles(cycles * (h + 1));
      }
    }
    sample.wave[i] = value;
  }
  return sample;
}

std::vector<std::int8_t> ToBytes(const Sample& sample) {
  double peak = 0;
  for (double v : sample.wave) peak = std::max(peak, v < 0 ? -v : v);
  // An odd wave gets one zero byte at the end, since the header counts words.
  std::vector<std::int8_t> bytes(sample.wave.size() + (sample.wave.size() & 1), 0);
  // Silence and empty slots leave here, before the division by the peak and before the first two
  // bytes are written below.
  if (peak == 0) return bytes;
  // Each sample is normalised to its own peak, so only the ratios between harmonic amplitudes or
  // levels within it matter.
  const double scale = 127.0 * sample.level / peak;
  for (std::size_t i = 0; i < sample.wave.size(); ++i) {
    const double scaled = sample.wave[i] * scale;
    // The cast truncates, so half is added away from zero first to round to nearest: -2.5 becomes
    // -3.
    const long long rounded = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    // A level above 1 clips at the byte limits here; without the clamp it would wrap to the
    // opposite sign.
    bytes[i] = static_cast<std::int8_t>(std::max(-128LL, std::min(127LL, rounded)));
  }
  // A one-shot sample starts with two silent bytes, as trackers expect.
  if (sample.loopLength == 0) bytes[0] = bytes[1] = 0;
  return bytes;
}

// --- Parsing -----------------------------------------------------------------------------------

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::stringstream in(line.substr(0, line.find('#')));
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The number must use up the whole text, so "12x" is reported as out of range too. `what` names
// the value in the message.
int ParseInt(const std::string& text, int low, int high, const char* what) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || value < low || value > high) {
    throw RecipeError(std::string(what) + " out of range " + std::to_string(low) + ".." +
                      std::to_string(high) + ": " + text);
  }
  return value;
}

int ParseNote(const std::string& text) {
  if (text == "---") return -1;
  static const std::map<std::string, int> kNames = {{"C-", 0}, {"C#", 1}, {"D-", 2},  {"D#", 3},
                                                    {"E-", 4}, {"F-", 5}, {"F#", 6},  {"G-", 7},
                                                    {"G#", 8}, {"A-", 9}, {"A#", 10}, {"B-", 11}};
  if (text.size() == 3) {
    auto found = kNames.find(text.substr(0, 2));
    if (found != kNames.end() && text[2] >= '1' && text[2] <= '3') {
      // An index into kPeriods with twelve notes an octave: A-2 is 9 + 12 = 21, period 254.
      return found->second + 12 * (text[2] - '1');
    }
  }
  throw RecipeError("not a note (C-1 .. B-3 or ---): " + text);
}

Cell ParseCell(const std::string& note, const std::string& sample, const std::string& effect) {
  Cell cell;
  cell.note = ParseNote(note);
  if (sample != "..") cell.sample = ParseInt(sample, 1, kSampleSlots, "sample");
  if (effect != "...") {
    // Checked before the conversion because stoi would also take a sign or a 0x prefix within the
    // three characters.
    if (effect.size() != 3 ||
        effect.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
      throw RecipeError("an effect is three hex digits or ...: " + effect);
    }
    const int value = std::stoi(effect, nullptr, 16);
    // The first digit is the command, the other two the parameter: C40 gives command 12 and
    // parameter 64.
    cell.command = value >> 8;
    cell.parameter = value & 0xFF;
  }
  return cell;
}

// "N", "N-M" or "N-M/S": the rows a track line fills.
std::vector<int> ParseRows(const std::string& text, int rows) {
  int first = 0;
  int last = 0;
  int step = 1;
  const auto dash = text.find('-');
  const auto slash = text.find('/');
  // A step needs a range: "8/2" goes to ParseInt whole and is refused.
  if (dash == std::string::npos) {
    first = last = ParseInt(text, 0, rows - 1, "row");
  } else {
    first = ParseInt(text.substr(0, dash), 0, rows - 1, "row");
    // `first` is the lower limit, so a range that runs backwards is an error and not an empty
    // list.
    last = ParseInt(
        text.substr(dash + 1, slash == std::string::npos ? std::string::npos : slash - dash - 1),
        first, rows - 1, "row");
    if (slash != std::string::npos) step = ParseInt(text.substr(slash + 1), 1, rows, "row step");
  }
  std::vector<int> list;
  // The last row is included only if a step lands on it: "0-63/4" gives 0, 4 and so on up to 60.
  for (int row = first; row <= last; row += step) list.push_back(row);
  return list;
}

// "name" or "name:+5" / "name:-4": a track, transposed by semitones.
Track TrackReference(const Song& song, const std::string& text) {
  const auto colon = text.find(':');
  const std::string name = text.substr(0, colon);
  auto found = song.tracks.find(name);
  if (found == song.tracks.end()) throw RecipeError("no track called " + name);
  // A copy, so transposing leaves the stored track as it was for other references.
  Track track = found->second;
  if (colon == std::string::npos) return track;
  // The sign may be "+" or "-". 35 semitones is the whole span of kPeriods; each shifted note is
  // still checked below.
  const int shift = ParseInt(text.substr(colon + 1), -35, 35, "transposition");
  for (Cell& cell : track) {
    if (cell.note < 0) continue;
    cell.note += shift;
    if (cell.note < 0 || cell.note >= static_cast<int>(kPeriods.size())) {
      throw RecipeError(text + " takes a note outside C-1 .. B-3");
    }
  }
  return track;
}

Song ReadRecipe(std::istream& in) {
  Song song;
  std::string line;
  int number = 0;
  // `track` and `patternNumber` tell which block is open. At most one is set, because the keywords
  // that open a block are recognised only outside one. The pointer stays valid since a std::map
  // does not move its elements.
  Track* track = nullptr;
  int patternNumber = -1;
  auto fail = [&number](const std::string& message) {
    throw RecipeError("line " + std::to_string(number) + ": " + message);
  };
  while (std::getline(in, line)) {
    ++number;
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    try {
      const std::string& keyword = words[0];
      if (keyword == "end") {
        if (track == nullptr && patternNumber < 0) fail("end without track or pattern");
        track = nullptr;
        patternNumber = -1;
      } else if (track != nullptr) {
        if (words.size() != 4) fail("a track line is: ROWS NOTE SAMPLE EFFECT");
        const Cell cell = ParseCell(words[1], words[2], words[3]);
        // Later lines overwrite earlier ones, so a track can fill a range first and then change
        // single rows.
        for (int row : ParseRows(words[0], static_cast<int>(track->size()))) (*track)[row] = cell;
      } else if (patternNumber >= 0) {
        const int channel = ParseInt(keyword, 1, kChannels, "channel");
        Track joined;
        for (std::size_t i = 1; i < words.size(); ++i) {
          const Track part = TrackReference(song, words[i]);
          joined.insert(joined.end(), part.begin(), part.end());
        }
        // The joined tracks are repeated to fill the pattern: 16 rows go in four times, while 48
        // would leave 16 over. The empty test comes first to avoid a remainder by zero.
        if (joined.empty() || kRows % joined.size() != 0) {
          fail("a channel's tracks must add up to a divisor of 64 rows");
        }
        Track& full = song.patterns[patternNumber][channel - 1];
        full.clear();
        while (full.size() < kRows) full.insert(full.end(), joined.begin(), joined.end());
      } else if (keyword == "title") {
        // Taken from the raw line, not from the words, so that spaces inside the title survive.
        song.title = line.substr(line.find("title") + 5);
        song.title.erase(0, song.title.find_first_not_of(" \t"));
        // For a blank title the search returns npos, and adding 1 wraps it to 0, which leaves the
        // title empty.
        song.title = song.title.substr(0, song.title.find_last_not_of(" \t\r") + 1);
      } else if (keyword == "sample") {
        if (words.size() < 4) fail("sample NUMBER NAME KIND key=value ...");
        const int slot = ParseInt(words[1], 1, kSampleSlots, "sample number");
        Params params;
        params.line = number;
        for (std::size_t i = 4; i < words.size(); ++i) {
          const auto equals = words[i].find('=');
          if (equals == std::string::npos) fail("expected key=value: " + words[i]);
          params.values[words[i].substr(0, equals)] = words[i].substr(equals + 1);
        }
        Sample sample;
        if (words[3] == "kick") {
          sample.wave = MakeKick(params);
        } else if (words[3] == "noise") {
          sample.wave = MakeNoiseDrum(params);
        } else if (words[3] == "wave") {
          sample = MakeWave(params);
        } else {
          fail("sample kinds are kick, noise and wave: " + words[3]);
        }
        // These come after the generator because the wave kind replaces the whole Sample, loop
        // included.
        sample.name = words[2];
        sample.volume = static_cast<int>(params.Number("volume", 64));
        sample.level = params.Number("level", 1.0);
        if (sample.volume < 0 || sample.volume > 64) fail("volume is 0..64");
        // 65,535 words of two bytes, the most the 16-bit length in the header can hold.
        if (sample.wave.size() > 131070) fail("a sample holds at most 131,070 bytes");
        song.samples[slot - 1] = sample;
      } else if (keyword == "track") {
        if (words.size() < 2 || words.size() > 3) fail("track NAME [ROWS]");
        const int rows = words.size() == 3 ? ParseInt(words[2], 1, kRows, "rows") : kRows;
        track = &song.tracks[words[1]];
        // Reusing a name starts the track afresh with empty rows.
        track->assign(rows, Cell{});
      } else if (keyword == "pattern") {
        if (words.size() != 2) fail("pattern NUMBER");
        patternNumber = ParseInt(words[1], 0, 63, "pattern number");
        // All four channels start with 64 empty rows, so a channel the recipe leaves out can still
        // be written.
        song.patterns[patternNumber].fill(Track(kRows, Cell{}));
      } else if (keyword == "order") {
        // Several order lines add up to one list, and they may name patterns that come later, as
        // existence is checked only after the last line.
        for (std::size_t i = 1; i < words.size(); ++i) {
          song.orders.push_back(ParseInt(words[i], 0, 63, "pattern number"));
        }
      } else {
        fail("unknown keyword " + keyword);
      }
    } catch (const RecipeError& error) {
      const std::string message = error.what();
      // Messages from `fail` already carry the line number and pass through; those from the
      // parsing helpers get it added here.
      if (message.rfind("line ", 0) == 0) throw;
      fail(message);
    }
  }
  if (track != nullptr || patternNumber >= 0) throw RecipeError("missing end at the end");
  if (song.orders.empty() || song.orders.size() > 128) throw RecipeError("1..128 orders needed");
  for (int pattern : song.orders) {
    if (song.patterns.count(pattern) == 0) {
      throw RecipeError("order names pattern " + std::to_string(pattern) + ", never written");
    }
  }
  return song;
}

// --- The module --------------------------------------------------------------------------------

void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  // Text longer than the field is cut, shorter text is filled up with zeros.
  for (std::size_t i = 0; i < width; ++i) {
    out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  }
}

void PutWord(std::vector<std::uint8_t>& out, std::size_t value) {
  // High byte first, as the module format wants: 300 is written as 01h 2Ch.
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

std::vector<std::uint8_t> ModuleBytes(const Song& song) {
  std::vector<std::vector<std::int8_t>> data;
  std::vector<std::uint8_t> out;
  PutText(out, song.title, 20);
  for (const Sample& sample : song.samples) {
    // Kept until the end, because the header needs each length now but the bytes themselves follow
    // the patterns.
    data.push_back(ToBytes(sample));
    PutText(out, sample.name, 22);
    PutWord(out, data.back().size() / 2);
    out.push_back(0);  // finetune
    out.push_back(static_cast<std::uint8_t>(sample.volume));
    PutWord(out, static_cast<std::size_t>(sample.loopStart) / 2);
    // A loop length of one word is the format's way to say that a sample does not loop.
    PutWord(out, sample.loopLength == 0 ? 1 : static_cast<std::size_t>(sample.loopLength) / 2);
  }
  out.push_back(static_cast<std::uint8_t>(song.orders.size()));
  out.push_back(127);
  int highest = 0;
  for (int i = 0; i < 128; ++i) {
    const int pattern = i < static_cast<int>(song.orders.size()) ? song.orders[i] : 0;
    out.push_back(static_cast<std::uint8_t>(pattern));
    // Players find the number of patterns from the highest entry in this table, so that decides
    // how many are written.
    highest = std::max(highest, pattern);
  }
  // Lands at offset 1080 (20 + 31 × 30 + 2 + 128), where players look for the tag.
  PutText(out, "M.K.", 4);
  // Gaps in the numbering are written as empty patterns; skipping them would shift later patterns
  // and the sample data.
  for (int number = 0; number <= highest; ++number) {
    auto found = song.patterns.find(number);
    for (int row = 0; row < kRows; ++row) {
      for (int channel = 0; channel < kChannels; ++channel) {
        const Cell cell = found == song.patterns.end() ? Cell{} : found->second[channel][row];
        const int period = cell.note < 0 ? 0 : kPeriods[cell.note];
        // The sample number is split over two bytes around the 12-bit period. Sample 18 (12h),
        // period 856 (358h) and command Ch give 13h 58h 2Ch, then the parameter.
        out.push_back(static_cast<std::uint8_t>((cell.sample & 0xF0) | (period >> 8)));
        out.push_back(static_cast<std::uint8_t>(period & 0xFF));
        out.push_back(static_cast<std::uint8_t>((cell.sample & 0x0F) << 4 | cell.command));
        out.push_back(static_cast<std::uint8_t>(cell.parameter));
      }
    }
  }
  for (const auto& bytes : data) {
    for (std::int8_t b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_demo_song RECIPE OUT.mod\n";
    return 2;
  }
  std::ifstream recipe(argv[1]);
  if (!recipe) {
    std::cerr << "make_demo_song: cannot read " << argv[1] << '\n';
    return 1;
  }
  try {
    const std::vector<std::uint8_t> bytes = ModuleBytes(ReadRecipe(recipe));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in the failed state as well, so this one test covers both
    // opening and writing.
    if (!out) {
      std::cerr << "make_demo_song: cannot write " << argv[2] << '\n';
      return 1;
    }
  } catch (const RecipeError& error) {
    std::cerr << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
