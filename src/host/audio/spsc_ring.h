#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

// A ring for exactly one producer thread and one consumer thread, without locks: each side
// owns one running index and only reads the other's. The indices count items ever moved
// (64 bits never wrap in practice), so full and empty need no spare slot.
template <typename T>
class SpscRing {
 public:
  // Room for at least `capacity` items (rounded up to a power of two).
  explicit SpscRing(std::size_t capacity) {
    std::size_t size = 1;
    while (size < capacity) size <<= 1;
    items_.resize(size);
    mask_ = size - 1;
  }
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  std::size_t Capacity() const { return items_.size(); }

  // Producer: copies as many items as fit; answers how many.
  std::size_t Push(std::span<const T> in) {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    const std::size_t room = items_.size() - static_cast<std::size_t>(head - tail);
    const std::size_t count = std::min(room, in.size());
    for (std::size_t i = 0; i < count; ++i) items_[(head + i) & mask_] = in[i];
    head_.store(head + count, std::memory_order_release);
    return count;
  }

  // Consumer: moves up to out.size() items into `out`; answers how many.
  std::size_t Pop(std::span<T> out) {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    const std::size_t count = std::min(static_cast<std::size_t>(head - tail), out.size());
    for (std::size_t i = 0; i < count; ++i) out[i] = items_[(tail + i) & mask_];
    tail_.store(tail + count, std::memory_order_release);
    return count;
  }

  // Either side: what waits in the ring (a snapshot; the other side may move on at once).
  std::size_t Size() const {
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    return static_cast<std::size_t>(head - tail);
  }
  // Items ever taken out by the consumer.
  std::uint64_t Popped() const { return tail_.load(std::memory_order_acquire); }
  // Items ever put in by the producer.
  std::uint64_t Pushed() const { return head_.load(std::memory_order_acquire); }

 private:
  // Each index on a cache line of its own, so the two threads do not share one.
  static constexpr std::size_t kLine = 64;
  std::vector<T> items_;
  std::size_t mask_ = 0;
  alignas(kLine) std::atomic<std::uint64_t> head_{0};
  alignas(kLine) std::atomic<std::uint64_t> tail_{0};
};

}  // namespace host
