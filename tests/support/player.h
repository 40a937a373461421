#pragma once

// The program started on a test machine and driven pass by pass: keys and clicks as a user
// gives them, the main loop's passes, and a watcher that sees and answers the modal boxes.

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "engine/line_in.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "pc/chips/keyboard.h"
#include "pc/video/vga_pixels.h"
#include "screens/message_boxes.h"
#include "support/mod_file.h"
#include "support/test_machine.h"
#include "widgets/buttons.h"

namespace testing_support {

// Watches for a message box or question box (a registered "OK" button in the boxes' row) while
// the program runs its loop, keeps what the screen showed, and answers it.
class BoxWatcher {
 public:
  struct Seen {
    bool ask = false;  // a "Cancel" button beside "OK"
    testing_support::PlaneSnapshot screen;
    pc::MouseDriver::Range range;
    pc::MouseDriver::Status mouse;
  };
  // Each box met takes the next answer (keys: character and scan code); with none left, Enter.
  struct Key {
    std::uint8_t character = 0x0D;
    std::uint8_t scanCode = pc::scan::kEnter;
  };

  explicit BoxWatcher(pc::Machine& machine)
      : machine_(machine),
        timer_(machine.scheduler().Add("box watcher", pc::Scheduler::Kind::kHostInput,
                                       [this](pc::TimeNs) { Look(); })) {
    Rearm();
  }
  ~BoxWatcher() { machine_.scheduler().Remove(timer_); }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  void Answer(std::vector<Key> keys) { answers_.push_back(std::move(keys)); }
  // Instead of a key, the test acts itself (a click, say); it must end the box.
  void OnBox(std::function<void(pc::Machine&)> act) { act_ = std::move(act); }
  // The boxes are answered only after they have been shown this long.
  void AnswerAfter(pc::TimeNs delay) { delay_ = delay; }
  const std::vector<Seen>& seen() const { return seen_; }

 private:
  static constexpr pc::TimeNs kEvery = 5'000'000;

  static bool BoxButton(const Button& button, const char* caption, const ButtonPlace& place) {
    return button.caption == caption && button.x1 == place.x1 && button.y1 == place.y1;
  }

  // The answer given to the box before has been taken: its keys read, its click polled.
  static bool AnswerTaken(pc::Machine& machine) {
    if (machine.keyboard().HasKey()) return false;
    for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
      if (node->button->clicked || node->button->held) return false;
    }
    return true;
  }

  void Look() {
    bool ok = false;
    bool cancel = false;
    if (buttonList.button != nullptr) {
      for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
        ok = ok || BoxButton(*node->button, "OK", kMessageOkPlace) ||
             BoxButton(*node->button, "OK", kAskOkPlace);
        cancel = cancel || BoxButton(*node->button, "Cancel", kAskCancelPlace);
      }
    }
    const pc::TimeNs now = machine_.clock().Now();
    // A box still there once its answer was taken is the next one.
    if (ok && answering_ && AnswerTaken(machine_)) answering_ = false;
    if (ok && !answering_) {
      if (shownSince_ < 0) {
        shownSince_ = now;
        seen_.push_back(Seen{cancel, testing_support::PlaneSnapshot(machine_.vga()),
                             machine_.mouse().range(), machine_.mouse().GetStatus()});
      }
      if (now >= shownSince_ + delay_) {
        answering_ = true;
        shownSince_ = -1;
        if (act_) {
          act_(machine_);
        } else {
          const std::vector<Key> keys =
              answers_.empty() ? std::vector<Key>{Key{}} : answers_.front();
          if (!answers_.empty()) answers_.pop_front();
          for (const Key& key : keys) machine_.keyboard().Push(key.character, key.scanCode);
        }
      }
    }
    if (!ok) answering_ = false;
    Rearm();
  }
  void Rearm() { machine_.scheduler().Arm(timer_, machine_.clock().Now() + kEvery); }

  pc::Machine& machine_;
  pc::Scheduler::TimerId timer_;
  std::deque<std::vector<Key>> answers_;
  std::function<void(pc::Machine&)> act_;
  std::vector<Seen> seen_;
  bool answering_ = false;
  pc::TimeNs shownSince_ = -1;
  pc::TimeNs delay_ = 0;
};

// Whether the box seen shows `text`: its frame starts where that text's width puts it.
inline bool ShowsText(const BoxWatcher::Seen& seen, const ShortString& text) {
  SelectFont(kFontPanel);
  const int left = 288 - TextWidth(text) / 2;
  return seen.screen.PixelIndex(left, 400) == 7 && seen.screen.PixelIndex(left + 3, 400) == 4;
}

// The program past its start-up, on a machine whose drive C: is a temporary folder.
class Player {
 public:
  explicit Player(const pc::SoundBlasterConfig& card = {}) : t_(16u << 20, true, card) {}
  ~Player() {
    // The machine goes with the test: nothing of the program may run on into the next one.
    if (playing) StopPlayback();
    if (lineInMode) StopLineIn();
  }

  TestMachine& t() { return t_; }
  pc::Machine& machine() { return t_.machine(); }

  void Write(const std::string& name, const ModFile& song) const {
    t_.root().Write(name, song.Bytes());
  }
  void Start(const std::vector<std::string>& arguments) {
    t_.SetProgram(arguments);
    StartProgram();
  }
  void Pass() { MainLoopPass(); }
  void Key(std::uint8_t character, std::uint8_t scanCode = 0) {
    machine().keyboard().Push(character, scanCode);
    Pass();
  }
  // A click far enough from the one before not to count as a double click, then the pass that
  // handles it.
  void Click(int x, int y) {
    SpaceOutPresses();
    Deliver(pc::MouseDriver::Input::MoveTo(x, y));
    Deliver(pc::MouseDriver::Input::Press(pc::MouseDriver::kLeft));
    Deliver(pc::MouseDriver::Input::Release(pc::MouseDriver::kLeft));
    Pass();
  }
  // A press held over one main-loop pass, then released over the next (as a list or a slider
  // needs to see the button down).
  void HeldClick(int x, int y) {
    SpaceOutPresses();
    Deliver(pc::MouseDriver::Input::MoveTo(x, y));
    Deliver(pc::MouseDriver::Input::Press(pc::MouseDriver::kLeft));
    Pass();
    Deliver(pc::MouseDriver::Input::Release(pc::MouseDriver::kLeft));
    Pass();
  }
  // A drag from one point to another in steps of a few rows, a pass at each.
  void Drag(int x, int fromY, int toY) {
    SpaceOutPresses();
    Deliver(pc::MouseDriver::Input::MoveTo(x, fromY));
    Deliver(pc::MouseDriver::Input::Press(pc::MouseDriver::kLeft));
    Pass();
    const int step = toY > fromY ? 4 : -4;
    for (int y = fromY; (step > 0 ? y < toY : y > toY); y += step) {
      Deliver(pc::MouseDriver::Input::MoveTo(x, y));
      Pass();
    }
    Deliver(pc::MouseDriver::Input::MoveTo(x, toY));
    Pass();
    Deliver(pc::MouseDriver::Input::Release(pc::MouseDriver::kLeft));
    Pass();
  }
  void Deliver(const pc::MouseDriver::Input& input) { machine().mouse().Deliver(input); }
  // The press before lies further back than a double click's interval. (Moving the BIOS
  // count on would not do: a stop of the music sets it again from the real-time clock.)
  void SpaceOutPresses() {
    mouseState.lastPressTime = machine().bios().Ticks() - 2u * mouseState.doubleClickTicks;
  }
  // Passes of the main loop for a while of machine time.
  void RunFor(pc::TimeNs duration) {
    const pc::TimeNs end = machine().clock().Now() + duration;
    while (machine().clock().Now() < end && !coreState.quitRequested) Pass();
  }
  int Pixel(int x, int y) { return testing_support::PixelIndex(machine().vga(), x, y); }

 private:
  TestMachine t_;
};

}  // namespace testing_support
