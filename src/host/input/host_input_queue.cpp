/*
 * Carries host input from the window's thread to the machine's thread under one mutex. Push
 * appends and wakes the waiter, TakeAll empties the queue, and both merge runs of pointer
 * movement; the close count and window size bypass the lock as atomics.
 */
#include "host/input/host_input_queue.h"

#include <chrono>

namespace host {

void AppendInput(std::deque<HostInput>& queue, HostInput input) {
  if (input.kind == HostInput::Kind::kPointer && input.moved && !queue.empty() &&
      queue.back().kind == HostInput::Kind::kPointer) {
    queue.back().x = input.x;
    queue.back().y = input.y;
  } else {
    queue.push_back(std::move(input));
  }
}

void HostInputQueue::Push(HostInput input) {
  {
    std::lock_guard lock(mutex_);
    AppendInput(waiting_, std::move(input));
  }
  arrived_.notify_one();
}

void HostInputQueue::Close() {
  // Counted before the event is queued, so whoever takes the kClose finds the count already
  // raised.
  closeRequests_.fetch_add(1, std::memory_order_relaxed);
  Push(HostInput::Of(HostInput::Kind::kClose));
}

void HostInputQueue::SetWindowSize(int width, int height) {
  // Going through 32 unsigned bits keeps a negative height from spreading its sign over the width
  // in the upper half.
  windowSize_.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32 |
                    static_cast<std::uint32_t>(height));
}

bool HostInputQueue::WaitUntil(pc::TimeNs until) {
  const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(until)};
  std::unique_lock lock(mutex_);
  return arrived_.wait_until(lock, deadline, [this] { return !waiting_.empty(); });
}

bool HostInputQueue::TakeAll(std::deque<HostInput>& into) {
  std::lock_guard lock(mutex_);
  if (waiting_.empty()) return false;
  for (HostInput& input : waiting_) AppendInput(into, std::move(input));
  waiting_.clear();
  return true;
}

}  // namespace host
