/*
 * Fills the global module from a file: header fields, pattern block, then sample data in header
 * order, with memory from the pool. The signature is read first because it decides between the
 * 31-sample and 15-sample layouts; after that the file is read straight through. Before each early
 * return loadError already holds the code for that failure. Blocks allocated before a failure stay
 * in the module until FreeModule releases them, and a load overwrites the old pointers without
 * freeing them, so FreeModule has to run between loads.
 */
#include <algorithm>
#include <cstring>

#include "engine/module.h"
#include "foundation/services.h"

Module module;
std::uint8_t loadError = 0;
FileSignature fileSignature;

namespace {

constexpr std::size_t kHeaderBytes31 = 1084;
constexpr std::size_t kHeadersPart15 = 470;  // title and 15 sample headers
constexpr std::size_t kOrderPart15 = 130;    // song length, restart byte, order table
constexpr std::size_t kFileSampleHeaderBytes = 30;
constexpr std::uint32_t kSignatureOffset = 1080;

std::uint16_t BigEndian(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// A sample header still in file form: big-endian words, lengths in words.
void ReadFileSampleHeader(const std::uint8_t* bytes, SampleHeader& sample) {
  std::memcpy(sample.name.data(), bytes, sample.name.size());
  sample.length = BigEndian(bytes + 22);
  sample.finetune = bytes[24];
  sample.volume = bytes[25];
  sample.loopStart = BigEndian(bytes + 26);
  sample.loopEnd = BigEndian(bytes + 28);  // the repeat length until converted
}

// Words to bytes and repeat length to loop end, in 16-bit arithmetic as the format demands.
void ConvertSampleHeader(SampleHeader& sample) {
  // The cast keeps 16 bits, so a length of 0x8000 words becomes 0 and the sample counts as empty.
  sample.length = static_cast<std::uint16_t>(sample.length * 2);
  sample.loopStart = static_cast<std::uint16_t>(sample.loopStart * 2);
  sample.loopEnd = static_cast<std::uint16_t>(sample.loopEnd * 2 + sample.loopStart);
  // A repeat length of one word at start 0 gives an end of 2, which means no loop.
  if (sample.loopEnd <= 4) sample.loopEnd = 0;
  if (sample.loopStart > sample.length) {
    sample.loopStart =
        static_cast<std::uint16_t>(sample.length - sample.loopEnd + sample.loopStart);
  }
  // A loop running past the sample slides back with its length kept, as far as 0 allows: length
  // 1000, loop 600 to 1200 becomes 400 to 1000.
  if (sample.length < sample.loopEnd) {
    const int excess = sample.loopEnd - sample.length;
    sample.loopStart = static_cast<std::uint16_t>(std::max(0, sample.loopStart - excess));
    sample.loopEnd = sample.length;
  }
}

}  // namespace

std::string_view LoadErrorText(std::uint8_t code) {
  static constexpr std::string_view kTexts[] = {
      "OK", "File Not Found", "No MoD File", "Not Enough Memory", "Sample Read", "Data Read"};
  if (code >= std::size(kTexts)) return {};
  // "Not Enough Memory" has 17 characters and comes out as "Not Enough Memo".
  return kTexts[code].substr(0, 15);
}

void ResetModule() {
  // This drops the pool pointers without freeing them.
  module = Module{};
  loadError = 0;
  fileSignature = FileSignature{};
}

void LoadModule(std::string_view path) {
  module.sampleData.fill(nullptr);
  fileSignature = FileSignature{};
  // Module files are only read: a read-only file (a CD, a shared folder) loads like any other.
  loadError = load_error::kFileNotFound;
  std::uint16_t file = 0;
  if (!OpenFile(path, kOpenRead, file)) return;

  // Header and pattern failures collect here and are tested once after the pattern read, so a
  // failed pattern allocation is reported ahead of them.
  bool readOk = true;
  std::array<std::uint8_t, 4> signature{};
  readOk &= SeekFile(file, kSignatureOffset);
  // This result stays out of readOk: missing signature bytes merely select the 15-sample layout.
  const bool signatureRead = ReadBlock(file, signature.data(), signature.size());
  readOk &= SeekFile(file, 0);
  if (signatureRead) {
    std::memcpy(fileSignature.bytes.data(), signature.data(), signature.size());
    fileSignature.read = true;
  }
  const bool has31 = signatureRead && (std::memcmp(signature.data(), "M.K.", 4) == 0 ||
                                       std::memcmp(signature.data(), "FLT4", 4) == 0);

  std::array<std::uint8_t, kHeaderBytes31> header{};
  std::size_t orderPartOffset;
  if (has31) {
    module.sampleCount = 31;
    readOk &= ReadBlock(file, header.data(), kHeaderBytes31);
    // The order part starts at 20 + 31 * 30 = 950, and its 130 bytes end at 1080, where the
    // signature sits.
    orderPartOffset = 20 + 31 * kFileSampleHeaderBytes;
    std::memcpy(module.signature.data(), header.data() + kSignatureOffset, 4);
  } else {
    module.sampleCount = 15;
    readOk &= ReadBlock(file, header.data(), kHeadersPart15);
    orderPartOffset = kHeadersPart15;
    readOk &= ReadBlock(file, header.data() + orderPartOffset, kOrderPart15);
  }
  std::memcpy(module.title.data(), header.data(), module.title.size());
  // All 31 entries are rewritten, so no header of a previous module survives in the unused ones.
  for (int i = 0; i < 31; ++i) {
    if (i < module.sampleCount) {
      ReadFileSampleHeader(header.data() + 20 + i * kFileSampleHeaderBytes, module.samples[i]);
    } else {
      module.samples[i] = SampleHeader{};
    }
  }
  module.songLength = header[orderPartOffset];
  module.restartByte = header[orderPartOffset + 1];
  std::memcpy(module.orderTable.data(), header.data() + orderPartOffset + 2, 128);

  // The highest entry of the whole table counts, even beyond songLength: a highest entry of 12
  // means 13 patterns, or 13,312 bytes.
  module.patternCount = static_cast<std::uint8_t>(
      *std::max_element(module.orderTable.begin(), module.orderTable.end()) + 1);

  loadError = load_error::kNotEnoughMemory;
  const std::size_t patternBytes = module.patternCount * std::size_t{1024};
  module.patternData = static_cast<std::uint8_t*>(PoolAllocate(patternBytes));
  if (module.patternData == nullptr) {
    CloseFile(file);
    return;
  }
  module.patternDataBytes = patternBytes;
  readOk &= ReadBlock(file, module.patternData, patternBytes);
  loadError = load_error::kDataRead;
  if (!readOk) {
    CloseFile(file);
    return;
  }

  // The lengths must be in bytes before the loop below allocates and reads by them.
  for (int i = 0; i < module.sampleCount; ++i) ConvertSampleHeader(module.samples[i]);

  for (int i = 0; i < module.sampleCount; ++i) {
    const std::uint16_t length = module.samples[i].length;
    if (length == 0) continue;
    // Set again for each sample, because the previous round left kSampleRead behind.
    loadError = load_error::kNotEnoughMemory;
    module.sampleData[i] = static_cast<std::uint8_t*>(PoolAllocate(length));
    if (module.sampleData[i] == nullptr) {
      CloseFile(file);
      return;
    }
    const bool sampleOk = ReadBlock(file, module.sampleData[i], length);
    loadError = load_error::kSampleRead;
    if (!sampleOk) {
      CloseFile(file);
      return;
    }
  }
  CloseFile(file);
  loadError = load_error::kOk;
}

void FreeModule() {
  if (module.patternData != nullptr) {
    PoolFree(module.patternData);
    module.patternData = nullptr;
    module.patternDataBytes = 0;
  }
  for (int i = 0; i < module.sampleCount; ++i) {
    // Length and pointer are cleared together, so a second call frees nothing twice.
    if (module.samples[i].length != 0 && module.sampleData[i] != nullptr) {
      PoolFree(module.sampleData[i]);
      module.sampleData[i] = nullptr;
      module.samples[i].length = 0;
    }
  }
}
