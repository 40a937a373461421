#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "pc/board/virtual_time.h"
#include "pc/video/vga.h"
#include "pc/video/vga_render.h"

namespace host {

// Pixels first .. end − 1 of one row.
struct RowSpan {
  int first = 0;
  int end = 0;
  bool Empty() const { return first >= end; }
  void Merge(RowSpan other) {
    if (other.Empty()) return;
    if (Empty()) {
      *this = other;
      return;
    }
    first = std::min(first, other.first);
    end = std::max(end, other.end);
  }
};

// Pixels first .. end − 1 of row `row`.
struct RowRun {
  int row = 0;
  int first = 0;
  int end = 0;
};

// The card's picture as the window draws it: its pixels, which of them changed since the window
// last drew (runs, in no particular order, maybe overlapping), and how it is shown.
struct Picture {
  pc::RgbImage image;
  std::vector<RowRun> changed;
  pc::Vga::Kind kind = pc::Vga::Kind::kText;
  std::uint32_t border = 0;
};

// Hands the card's picture from the machine's thread to the window's, a frame at a time with
// the machine time of each, so that the window shows each frame when its sound is heard: the
// machine runs ahead of the sound by the pacer's lead. A frame holds only the pixels that
// changed. The machine never waits for the window: while the window takes frames, what changed
// waits on the machine's side for its next frame.
class PictureHandOver {
 public:
  // The machine's thread, once a frame: the picture `renderer` made last, at machine time `at`.
  void Offer(const pc::VgaRenderer& renderer, const pc::RgbImage& image, pc::Vga::Kind kind,
             std::uint32_t border, pc::TimeNs at);
  // The window's thread: every frame of machine time `upTo` or earlier goes into `picture`
  // (its changed spans grow). Answers whether there was any, and `next` the time of the
  // next frame offered (pc::kNever without one).
  bool TakeUpTo(pc::TimeNs upTo, Picture& picture, pc::TimeNs& next);

  // The host's pointer shows over the window unless the program draws its own.
  void SetHostPointerWanted(bool wanted) { hostPointer_.store(wanted, std::memory_order_relaxed); }
  bool HostPointerWanted() const { return hostPointer_.load(std::memory_order_relaxed); }

 private:
  // One frame's changes: runs and their pixels, one after the other.
  struct Change {
    pc::TimeNs at = 0;
    pc::Vga::Kind kind = pc::Vga::Kind::kText;
    std::uint32_t border = 0;
    int width = 0;
    int height = 0;
    std::vector<RowRun> runs;
    std::vector<std::uint32_t> pixels;
  };
  void AddRun(const pc::RgbImage& image, RowRun run);
  static void Apply(const Change& change, Picture& picture);
  // A window that takes none (held up) gets what changed as one frame later.
  static constexpr std::size_t kMostOffered = 120;

  std::mutex mutex_;
  std::deque<Change> offered_;
  std::vector<Change> spare_;  // taken, kept for their storage
  // The machine's: what changed since its last frame went over, where that one could not (a
  // span a row), and the frame being built.
  std::vector<RowSpan> unsent_;
  bool anyUnsent_ = false;
  int sentWidth_ = -1;
  int sentHeight_ = -1;
  pc::Vga::Kind sentKind_ = pc::Vga::Kind::kText;
  std::uint32_t sentBorder_ = 0;
  Change building_;
  // The window's: the frames it is taking.
  std::vector<Change> taking_;
  std::atomic<bool> hostPointer_{true};
};

}  // namespace host
