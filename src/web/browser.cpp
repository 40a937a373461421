/*
 * Bridges the program to the page's JavaScript: clock, yielding, picture, sound and exit code each
 * pass through a call on Module.page, which has to exist before the first of them. Pointers arrive
 * there as positions in WebAssembly memory.
 */
#include "web/browser.h"

#include <emscripten.h>

namespace {

EM_JS(double, page_now_ms, (), { return Module.page.nowMs(); });
// Suspends the C++ stack until the page's promise settles, so the browser can run its other work
// meanwhile.
EM_ASYNC_JS(void, page_yield, (double waitMs), { await Module.page.yieldToBrowser(waitMs); });
EM_JS(void, page_show, (const void* update), { Module.page.show(update); });
EM_JS(void, page_play, (const void* frames, int count), { Module.page.play(frames, count); });
EM_JS(void, page_start_after, (int frames), { Module.page.startAfter(frames); });
EM_JS(void, page_ended, (int code), { Module.page.ended(code); });

}  // namespace

namespace web {

pc::TimeNs BrowserNowNs() {
  // Milliseconds to nanoseconds: 1.5 becomes 1500000.
  return static_cast<pc::TimeNs>(page_now_ms() * 1e6);
}

void YieldToBrowser(double waitMs) {
  page_yield(waitMs);
}

// The page reads the update's fields as 32-bit words, in their order.
static_assert(sizeof(CanvasUpdate) == 13 * 4);

void ShowOnCanvas(const CanvasUpdate& update) {
  page_show(&update);
}

void SendToWorklet(const std::int16_t* frames, std::size_t count) {
  page_play(frames, static_cast<int>(count));
}

void WorkletStartAfter(std::size_t frames) {
  page_start_after(static_cast<int>(frames));
}

void TellEnded(int exitCode) {
  page_ended(exitCode);
}

}  // namespace web
