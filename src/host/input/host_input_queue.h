#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

#include "host/input/bios_keys.h"
#include "pc/bios/mouse_driver.h"
#include "pc/board/virtual_time.h"

namespace host {

// One piece of the host's input, as the window took it.
struct HostInput {
  enum class Kind {
    kKey,
    kPointer,
    kButton,
    kWheel,
    kPointerBack,
    kClose,
    kDrop
  } kind = Kind::kKey;
  BiosKey key;
  int x = 0;  // window pixels (pointer), notches down (wheel)
  int y = 0;
  bool moved = true;  // the pointer moved there (false: it came into the window there)
  pc::MouseDriver::Button button = pc::MouseDriver::kLeft;
  bool down = false;
  std::vector<std::filesystem::path> files;  // dropped together

  static HostInput Of(Kind kind) {
    HostInput input;
    input.kind = kind;
    return input;
  }
  static HostInput Key(const BiosKey& key) {
    HostInput input = Of(Kind::kKey);
    input.key = key;
    return input;
  }
};

// Appends input to a queue. Only the newest position of a run of pointer movements matters (a
// run that began with the pointer coming into the window counts as coming in there).
void AppendInput(std::deque<HostInput>& queue, HostInput input);

// Host input on its way from the window's thread to the machine's, with what else the machine
// needs to know of the window. The machine's thread waits here while it has nothing to do.
class HostInputQueue {
 public:
  // --- The window's thread ---
  void Push(HostInput input);
  // The window was asked to close (counted: a second close ends the run at once).
  void Close();
  // The size of what the window draws on, in the pixels its pointer positions count.
  void SetWindowSize(int width, int height);

  // --- The machine's thread ---
  // Sleeps until host time `until` (the steady clock's nanoseconds) unless input waits or
  // comes meanwhile; answers whether it does.
  bool WaitUntil(pc::TimeNs until);
  // Moves the waiting input to the end of `into`; answers whether there was any.
  bool TakeAll(std::deque<HostInput>& into);
  int CloseRequests() const { return closeRequests_.load(std::memory_order_relaxed); }
  int WindowWidth() const { return static_cast<int>(windowSize_.load() >> 32); }
  int WindowHeight() const { return static_cast<int>(windowSize_.load() & 0xFFFF'FFFFu); }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<HostInput> waiting_;
  std::atomic<int> closeRequests_{0};
  std::atomic<std::uint64_t> windowSize_{0};
};

}  // namespace host
