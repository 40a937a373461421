// The file selector on a folder of 10,000 modules: opening it (the folder read through the
// machine's DOS, sorted, the first page drawn) and closing it again with Esc, alone and with
// 100 Page Downs in between. The window must open in well under 100 ms of host CPU and a Page
// Down cost under 5 ms: (with − without) / 100.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "foundation/services.h"
#include "gfx/fonts.h"
#include "pc/chips/keyboard.h"
#include "screens/file_selector.h"
#include "support/panel_startup.h"
#include "support/test_machine.h"
#include "widgets/buttons.h"

namespace {

constexpr int kFiles = 10'000;

// Presses the keys once the window is open, one each time the loop has read the one before.
// The selector's "Cancel" is the newest button while its window is open.
bool SelectorOpen() {
  const ButtonList* node = &buttonList;
  while (node->next != nullptr) node = node->next;
  return node->button != nullptr && node->button->caption == "Cancel";
}

class Typist {
 public:
  Typist(pc::Machine& machine, int pageDowns)
      : machine_(machine),
        pageDowns_(pageDowns),
        timer_(machine.scheduler().Add("typist", pc::Scheduler::Kind::kHostInput,
                                       [this](pc::TimeNs) { Look(); })) {
    Rearm();
  }
  ~Typist() { machine_.scheduler().Remove(timer_); }
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;

 private:
  void Look() {
    if (SelectorOpen() && !machine_.keyboard().HasKey()) {
      if (pageDowns_ > 0) {
        machine_.keyboard().Push(0, 0x51);
        --pageDowns_;
      } else {
        machine_.keyboard().Push(0x1B, pc::scan::kEsc);
      }
    }
    Rearm();
  }
  void Rearm() { machine_.scheduler().Arm(timer_, machine_.clock().Now() + 1'000'000); }

  pc::Machine& machine_;
  int pageDowns_;
  pc::Scheduler::TimerId timer_;
};

void BM_FileSelectorTenThousandFiles(benchmark::State& state) {
  testing_support::TestMachine t;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "BIG/M%05d.MOD", i);
    t.root().Write(name, std::string("x"));
  }
  testing_support::DrawPanelAsStartupDoes();
  const int pageDowns = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // The machine's DOS keeps a folder's file status for a second; each opening here is cold.
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    state.ResumeTiming();
    Typist typist(t.machine(), pageDowns);
    ShortString mask = "C:\\BIG\\*.mod";
    ShortString result;
    FileSelector(60, 520, mask, result, 0x30);
  }
  state.counters["entries"] = kFiles + 1;
}
BENCHMARK(BM_FileSelectorTenThousandFiles)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
