/*
 * Writes 16-bit samples to a WAV file through libsndfile, either as they are or as unsigned bytes.
 * Write gathers them in pending_ and passes on each full piece through WritePending; Close sends
 * the rest and closes the file, and the destructor calls it too. The first error stays in error_
 * and makes later writes return false.
 */
#include "host/wav_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

namespace host {

std::unique_ptr<WavWriter> WavWriter::Create(const std::filesystem::path& path, int rateHz,
                                             int channels, Sample sample, std::string& error) {
  SF_INFO info{};
  info.samplerate = rateHz;
  info.channels = channels;
  info.format =
      SF_FORMAT_WAV | (sample == Sample::kUnsigned8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    // Without a handle, libsndfile reports the error of the failed open.
    error = "cannot write " + path.string() + ": " + sf_strerror(nullptr);
    return nullptr;
  }
  return std::unique_ptr<WavWriter>(new WavWriter(file, channels, sample));
}

WavWriter::WavWriter(SNDFILE* file, int channels, Sample sample)
    : file_(file), channels_(channels), sample_(sample) {
  pending_.reserve(kPieceSamples);
}

WavWriter::~WavWriter() {
  Close();
}

bool WavWriter::Write(std::span<const std::int16_t> samples) {
  if (file_ == nullptr || !error_.empty()) return false;
  frames_ += static_cast<std::int64_t>(samples.size()) / channels_;
  while (!samples.empty()) {
    // A full piece is written out at once, so there is room here on each pass and `take` is at
    // least 1.
    const std::size_t take = std::min(samples.size(), kPieceSamples - pending_.size());
    pending_.insert(pending_.end(), samples.begin(), samples.begin() + take);
    samples = samples.subspan(take);
    if (pending_.size() == kPieceSamples && !WritePending()) return false;
  }
  return true;
}

bool WavWriter::WritePending() {
  const auto count = static_cast<sf_count_t>(pending_.size());
  sf_count_t written;
  if (sample_ == Sample::kSigned16) {
    written = sf_write_short(file_, pending_.data(), count);
  } else {
    // Raw bytes, so that each value reaches the file exactly as the device had it.
    std::vector<unsigned char> bytes(pending_.begin(), pending_.end());
    // The raw count is in bytes, which equals the sample count at one byte each.
    written = sf_write_raw(file_, bytes.data(), count);
  }
  pending_.clear();
  if (written != count) {
    error_ = sf_strerror(file_);
    return false;
  }
  return true;
}

bool WavWriter::Close() {
  if (file_ != nullptr) {
    if (error_.empty() && !pending_.empty()) WritePending();
    if (sf_close(file_) != 0 && error_.empty()) error_ = "the file could not be completed";
    // Makes a second Close harmless and a later Write return false.
    file_ = nullptr;
  }
  return error_.empty();
}

}  // namespace host
