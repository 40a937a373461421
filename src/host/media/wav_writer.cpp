/*
 * Buffers samples into fixed pieces, passes them to libsndfile, and repairs the file by hand when
 * a write fails. The first error is kept in the object and makes each later Write answer false at
 * once, so callers may check late. Close flushes the last partial piece, lets libsndfile complete
 * the header, and after a failed write reopens the path with plain system calls to cut the data
 * and correct the sizes.
 */
#include "host/media/wav_writer.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/media/output_probe.h"

namespace host {

namespace {

// The top byte is widened to unsigned before its shift, since shifting it as an int could reach
// the sign bit.
std::uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
         static_cast<std::uint32_t>(bytes[3]) << 24;
}

void PutLittleEndian32(unsigned char* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Where the "data" chunk's size field lies in a RIFF WAVE file; 0 when there is none.
off_t DataSizeField(int fd) {
  unsigned char riff[12];
  if (::pread(fd, riff, sizeof riff, 0) != sizeof riff) return 0;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return 0;
  off_t at = 12;
  unsigned char chunk[8];
  while (::pread(fd, chunk, sizeof chunk, at) == sizeof chunk) {
    if (std::memcmp(chunk, "data", 4) == 0) return at + 4;
    // RIFF chunks are padded to an even length that their size field leaves out: a chunk of 5
    // bytes takes 8 + 5 + 1 = 14.
    at += 8 + LittleEndian32(chunk + 4) + (LittleEndian32(chunk + 4) & 1);
  }
  return 0;
}

// After a failed write the file ends wherever the file system stopped taking bytes, perhaps
// inside a frame, and its header may count bytes that never arrived: the data are cut to the
// whole frames present and both sizes say so. A file without a complete header is removed.
std::string KeepWholeFrames(const std::filesystem::path& path, int bytesPerFrame) {
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return "; nothing of it could be kept";
  struct stat status {};
  const off_t field = ::fstat(fd, &status) == 0 ? DataSizeField(fd) : 0;
  if (field == 0) {
    ::close(fd);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return "; it held no complete header and was removed";
  }
  const off_t start = field + 4;
  // The difference is negative when the file ends inside the size field, hence the floor of zero.
  const off_t present = std::max<off_t>(0, status.st_size - start);
  // With 4 bytes a frame, 1003 bytes present become 1000, which is 250 whole frames.
  const std::uint32_t data =
      static_cast<std::uint32_t>(std::min<off_t>(present - present % bytesPerFrame, 0xFFFFFFF0));
  unsigned char size[4];
  bool ok = ::ftruncate(fd, start + data) == 0;
  // The RIFF size leaves out its own first 8 bytes: data starting at 44 with 1000 bytes gives
  // 1036.
  PutLittleEndian32(size, static_cast<std::uint32_t>(start + data - 8));
  ok = ok && ::pwrite(fd, size, 4, 4) == 4;
  PutLittleEndian32(size, data);
  ok = ok && ::pwrite(fd, size, 4, field) == 4;
  // The close stands on the left of the && so that the descriptor is released even after an
  // earlier step failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok) return "; its header could not be mended";
  const std::int64_t frames = data / bytesPerFrame;
  return "; the file keeps the " + std::to_string(frames) + " frames written before";
}

}  // namespace

std::unique_ptr<WavWriter> WavWriter::Create(const std::filesystem::path& path, int rateHz,
                                             int channels, Sample sample, std::string& error) {
  if (!CanWrite(path, error)) return nullptr;
  SF_INFO info{};
  info.samplerate = rateHz;
  info.channels = channels;
  info.format =
      SF_FORMAT_WAV | (sample == Sample::kUnsigned8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = "cannot write " + path.string() + ": " + sf_strerror(nullptr);
    return nullptr;
  }
  return std::unique_ptr<WavWriter>(new WavWriter(file, path, channels, sample));
}

WavWriter::WavWriter(SNDFILE* file, std::filesystem::path path, int channels, Sample sample)
    : file_(file), path_(std::move(path)), channels_(channels), sample_(sample) {
  pending_.reserve(kPieceSamples);
}

WavWriter::~WavWriter() {
  Close();
}

bool WavWriter::Write(std::span<const std::int16_t> samples) {
  if (file_ == nullptr || !error_.empty()) return false;
  frames_ += static_cast<std::int64_t>(samples.size()) / channels_;
  while (!samples.empty()) {
    // With 30,000 samples pending and 5,000 given, 2,768 complete the piece and the next round
    // keeps the other 2,232.
    const std::size_t take = std::min(samples.size(), kPieceSamples - pending_.size());
    pending_.insert(pending_.end(), samples.begin(), samples.begin() + take);
    samples = samples.subspan(take);
    if (pending_.size() == kPieceSamples && !WritePending()) return false;
  }
  return true;
}

bool WavWriter::WritePending() {
  // Cleared first, so that a nonzero value after the write is not left over from an earlier call.
  errno = 0;
  const auto count = static_cast<sf_count_t>(pending_.size());
  sf_count_t written;
  if (sample_ == Sample::kSigned16) {
    written = sf_write_short(file_, pending_.data(), count);
  } else {
    // Raw bytes, so that each value reaches the file exactly as the device had it.
    std::vector<unsigned char> bytes(pending_.begin(), pending_.end());
    written = sf_write_raw(file_, bytes.data(), count);
  }
  pending_.clear();
  if (written != count) {
    const int reason = errno;
    error_ = "writing " + path_.string() + " failed (" +
             (reason != 0 ? std::strerror(reason) : std::string(sf_strerror(file_))) + ")";
    return false;
  }
  return true;
}

bool WavWriter::Close() {
  if (file_ != nullptr) {
    // The result is not needed here: a failure sets the error, which the next line reads.
    if (error_.empty() && !pending_.empty()) WritePending();
    const bool writeFailed = !error_.empty();
    if (sf_close(file_) != 0 && error_.empty()) {
      error_ = "writing " + path_.string() + " failed: the file could not be completed";
    }
    // A second Close, such as the destructor's, finds null here and only repeats the first
    // outcome.
    file_ = nullptr;
    // This must follow sf_close, which may still write to the header and would otherwise undo the
    // corrected sizes.
    if (writeFailed) error_ += KeepWholeFrames(path_, BytesPerFrame());
  }
  return error_.empty();
}

}  // namespace host
