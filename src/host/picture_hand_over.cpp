/*
 * Passes a changing picture from the side that draws it to the side that shows it, sending only
 * the pixels that changed. Offer gathers redrawn row spans until they get into the queue; TakeUpTo
 * removes the changes due by a given time and applies them in queue order to the receiver's own
 * picture. Emptied buffers return through a spare list for reuse. The mutex guards just the queue
 * and the spares, so one thread may offer and one may take.
 */
#include "host/picture_hand_over.h"

namespace host {

void PictureHandOver::Offer(const pc::VgaRenderer& renderer, const pc::RgbImage& image,
                            pc::Vga::Kind kind, std::uint32_t border, pc::TimeNs at) {
  const auto rows = static_cast<std::size_t>(image.height);
  // The sent size changes only once a change is queued, so a resize that could not be handed over
  // is noticed again next time and still sends whole rows.
  if (image.width != sentWidth_ || image.height != sentHeight_) {
    unsent_.assign(rows, RowSpan{0, image.width});
    anyUnsent_ = true;
  } else {
    for (int y = 0; y < image.height; ++y) {
      if (!renderer.RowRedrawn(y)) continue;
      unsent_[static_cast<std::size_t>(y)].Merge(
          RowSpan{renderer.RowFirstX(y), renderer.RowEndX(y)});
      anyUnsent_ = true;
    }
  }
  if (!anyUnsent_ && kind == sentKind_ && border == sentBorder_) return;

  Change& change = building_;
  change.at = at;
  change.kind = kind;
  change.border = border;
  change.width = image.width;
  change.height = image.height;
  change.spans = unsent_;
  change.pixels.clear();
  for (std::size_t y = 0; y < rows; ++y) {
    const RowSpan span = unsent_[y];
    if (span.Empty()) continue;
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * image.width);
    change.pixels.insert(change.pixels.end(), row + span.first, row + span.end);
  }
  {
    std::unique_lock lock(mutex_, std::try_to_lock);
    // The drawing side does not wait: when the lock is held or the queue is full, the unsent spans
    // stay and join the next offer, which copies the pixels as they are then.
    if (!lock.owns_lock() || offered_.size() >= kMostOffered) return;
    offered_.push_back(std::move(building_));
    if (spare_.empty()) {
      building_ = Change{};
    } else {
      building_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  std::fill(unsent_.begin(), unsent_.end(), RowSpan{});
  anyUnsent_ = false;
  sentWidth_ = image.width;
  sentHeight_ = image.height;
  sentKind_ = kind;
  sentBorder_ = border;
}

void PictureHandOver::Apply(const Change& change, Picture& picture) {
  pc::RgbImage& image = picture.image;
  const auto rows = static_cast<std::size_t>(change.height);
  if (image.width != change.width || image.height != change.height) {
    image.width = change.width;
    image.height = change.height;
    image.pixels.assign(rows * static_cast<std::size_t>(change.width), 0);
  }
  picture.changed.resize(rows);
  const std::uint32_t* from = change.pixels.data();
  for (std::size_t y = 0; y < rows; ++y) {
    const RowSpan span = change.spans[y];
    if (span.Empty()) continue;
    // The pixels are packed without gaps: at width 4, span 1 to 3 of row 1 fills pixels 5 and 6,
    // and `from` moves on by two.
    std::copy(from, from + (span.end - span.first),
              image.pixels.begin() + static_cast<std::ptrdiff_t>(y * image.width + span.first));
    from += span.end - span.first;
    picture.changed[y].Merge(span);
  }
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
  // Applied without the lock, so a long copy does not make Offer give up.
  for (const Change& change : taking_) Apply(change, picture);
  {
    std::lock_guard lock(mutex_);
    for (Change& change : taking_) {
      if (spare_.size() < 4) spare_.push_back(std::move(change));
    }
  }
  taking_.clear();
  return true;
}

}  // namespace host
