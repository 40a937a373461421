/*
 * Formats the time done, and its share of an expected total, as one line of text and redraws it in
 * place on the stream. Show limits redraws by the real clock, while Finish draws at once and adds
 * the newline. Both take their text from Line and write nothing when the bar is not shown.
 */
#include "host/video/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace host {

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Seconds(pc::TimeNs t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(t) / pc::kNsPerSecond);
  return text;
}
}  // namespace

bool ProgressBar::StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

ProgressBar::ProgressBar(std::ostream& out, bool shown, std::string label, pc::TimeNs total)
    : out_(out), shown_(shown), label_(std::move(label)), total_(std::max<pc::TimeNs>(total, 0)) {}

std::string ProgressBar::Line(pc::TimeNs done) const {
  std::string line = "ondascope: " + label_ + " " + Seconds(done);
  if (total_ <= 0) return line;
  const pc::TimeNs shown = std::clamp<pc::TimeNs>(done, 0, total_);
  // Whole-number division rounds down, so the bar fills only when `done` reaches the total: 20 s
  // of 60 s gives 10 marks and 33%.
  const auto filled = static_cast<int>(shown * kBarWidth / total_);
  line += " of " + Seconds(total_) + " [" + std::string(static_cast<std::size_t>(filled), '#') +
          std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
          std::to_string(shown * 100 / total_) + "%";
  return line;
}

void ProgressBar::Show(pc::TimeNs done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - lastDrawn_ < kRedrawEvery) return;
  drawn_ = true;
  lastDrawn_ = now;
  // Erase to the end of the line: the last one may have been longer.
  out_ << '\r' << Line(done) << "\x1b[K" << std::flush;
}

void ProgressBar::Finish(pc::TimeNs done) {
  if (!shown_) return;
  out_ << '\r' << Line(done) << "\x1b[K\n" << std::flush;
}

}  // namespace host
