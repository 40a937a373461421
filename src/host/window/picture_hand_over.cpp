/*
 * Moves frames of changed pixels between two threads through a queue behind one mutex. Offer
 * builds a frame outside the lock and then only tries for it; a frame that cannot be queued is
 * folded into unsent_ and goes with a later one. TakeUpTo moves the due frames out under the lock,
 * applies them with the lock released, and returns their storage through spare_.
 */
#include "host/window/picture_hand_over.h"

namespace host {

void PictureHandOver::AddRun(const pc::RgbImage& image, RowRun run) {
  building_.runs.push_back(run);
  const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(run.row) * image.width;
  building_.pixels.insert(building_.pixels.end(), row + run.first, row + run.end);
}

void PictureHandOver::Offer(const pc::VgaRenderer& renderer, const pc::RgbImage& image,
                            pc::Vga::Kind kind, std::uint32_t border, pc::TimeNs at) {
  const auto rows = static_cast<std::size_t>(image.height);
  // sentWidth_ starts at −1, so the first frame counts as a change of size. Whole rows must go
  // then, because Apply zeroes a picture whose size differs.
  if (image.width != sentWidth_ || image.height != sentHeight_) {
    unsent_.assign(rows, RowSpan{0, image.width});
    anyUnsent_ = true;
  } else if (anyUnsent_) {
    for (int y = 0; y < image.height; ++y) {
      for (const pc::PixelRun& run : renderer.RowRuns(y)) {
        // A span also covers the gap between its runs: 10..20 merged with 50..60 gives 10..60, and
        // the pixels between are sent from the current image.
        unsent_[static_cast<std::size_t>(y)].Merge(RowSpan{run.first, run.end});
      }
    }
  }
  Change& change = building_;
  change.runs.clear();
  change.pixels.clear();
  if (anyUnsent_) {
    for (int y = 0; y < image.height; ++y) {
      const RowSpan span = unsent_[static_cast<std::size_t>(y)];
      if (!span.Empty()) AddRun(image, RowRun{y, span.first, span.end});
    }
  } else {
    for (int y = 0; y < image.height; ++y) {
      for (const pc::PixelRun& run : renderer.RowRuns(y))
        AddRun(image, RowRun{y, run.first, run.end});
    }
  }
  // The sent values change only when a frame is queued, so a border change that failed to go is
  // still seen here next time.
  if (change.runs.empty() && kind == sentKind_ && border == sentBorder_) return;
  change.at = at;
  change.kind = kind;
  change.border = border;
  change.width = image.width;
  change.height = image.height;
  {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || offered_.size() >= kMostOffered) {
      // What changed goes with the next frame.
      if (!anyUnsent_) {
        // Needed only when nothing was held back before; otherwise unsent_ already includes these
        // runs.
        unsent_.assign(rows, RowSpan{});
        for (const RowRun& run : change.runs) {
          unsent_[static_cast<std::size_t>(run.row)].Merge(RowSpan{run.first, run.end});
        }
        anyUnsent_ = true;
      }
      return;
    }
    offered_.push_back(std::move(building_));
    if (spare_.empty()) {
      building_ = Change{};
    } else {
      building_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  anyUnsent_ = false;
  sentWidth_ = image.width;
  sentHeight_ = image.height;
  sentKind_ = kind;
  sentBorder_ = border;
}

void PictureHandOver::Apply(const Change& change, Picture& picture) {
  pc::RgbImage& image = picture.image;
  if (image.width != change.width || image.height != change.height) {
    image.width = change.width;
    image.height = change.height;
    image.pixels.assign(static_cast<std::size_t>(change.height) * change.width, 0);
  }
  const std::uint32_t* from = change.pixels.data();
  // The pixels carry no positions: they must be read in the very order AddRun appended them.
  for (const RowRun& run : change.runs) {
    std::copy(
        from, from + (run.end - run.first),
        image.pixels.begin() + static_cast<std::ptrdiff_t>(run.row) * image.width + run.first);
    from += run.end - run.first;
  }
  picture.changed.insert(picture.changed.end(), change.runs.begin(), change.runs.end());
  picture.kind = change.kind;
  picture.border = change.border;
}

bool PictureHandOver::TakeUpTo(pc::TimeNs upTo, Picture& picture, pc::TimeNs& next) {
  {
    std::lock_guard lock(mutex_);
    while (!offered_.empty() && offered_.front().at <= upTo) {
      taking_.push_back(std::move(offered_.front()));
      offered_.pop_front();
    }
    next = offered_.empty() ? pc::kNever : offered_.front().at;
  }
  if (taking_.empty()) return false;
  for (const Change& change : taking_) Apply(change, picture);
  {
    std::lock_guard lock(mutex_);
    for (Change& change : taking_) {
      // Frames beyond the four kept stay in taking_ and are freed by the clear below, outside the
      // lock.
      if (spare_.size() < 4) spare_.push_back(std::move(change));
    }
  }
  taking_.clear();
  return true;
}

}  // namespace host
