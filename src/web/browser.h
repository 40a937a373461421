#pragma once

// What the page (src/web/page/ondascope.js) does for the web host: its clock, handing control
// back to the browser, the canvas and the audio worklet. Each is a call into the page's
// `Module.page` object.

#include <cstdint>

#include "pc/board/virtual_time.h"

namespace web {

// The page's clock in nanoseconds: steady, and continuous when it changes from the browser's
// timer to the audio device's once the sound starts.
pc::TimeNs BrowserNowNs();

// Hands control to the browser until its next animation frame, or `waitMs` if that is sooner:
// the page takes its events and paints meanwhile, and the machine's call stack waits unwound.
void YieldToBrowser(double waitMs);

// What the canvas shows: the picture's RGBA pixels (`width` × `height`), the part of it that
// changed, where in the page it is shown (device pixels) and the border's colour around it.
struct CanvasUpdate {
  const std::uint32_t* rgba = nullptr;
  int width = 0;
  int height = 0;
  int changedX = 0;
  int changedY = 0;
  int changedWidth = 0;
  int changedHeight = 0;
  int viewX = 0;
  int viewY = 0;
  int viewWidth = 0;
  int viewHeight = 0;
  std::uint32_t border = 0;  // 0xRRGGBB
  bool hostPointer = true;   // the page's pointer shows (the program draws none of its own)
};
void ShowOnCanvas(const CanvasUpdate& update);

// Interleaved left, right frames at 48 kHz for the audio worklet.
void SendToWorklet(const std::int16_t* frames, std::size_t count);
// The worklet plays silence until this many frames wait for it.
void WorkletStartAfter(std::size_t frames);

// The program ended with this exit code.
void TellEnded(int exitCode);

}  // namespace web
