// The scheduler's observers: they run where host input would, earliest first with the rest,
// but never decide when a waiting machine wakes.
#include "pc/board/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = pc::Scheduler::Kind;

TEST(Scheduler, AnObserverNeverWakesTheMachineButRunsAtTheNextHostInputPoint) {
  pc::Scheduler scheduler;
  std::vector<std::string> ran;
  const auto watch = scheduler.Add("video", Kind::kObserver, [&](pc::TimeNs due) {
    ran.push_back("observer@" + std::to_string(due));
  });
  const auto device = scheduler.Add("timer", Kind::kHardware, [&](pc::TimeNs due) {
    ran.push_back("hardware@" + std::to_string(due));
  });
  scheduler.Arm(watch, 10);
  EXPECT_EQ(scheduler.NextDue(true), pc::kNever) << "an observer alone wakes nothing";
  scheduler.Arm(device, 20);
  EXPECT_EQ(scheduler.NextDue(true), 20);
  EXPECT_EQ(scheduler.NextDue(false), 20);

  // Between two port accesses only hardware runs; the observer waits for a host-input point.
  scheduler.RunDue(20, false);
  EXPECT_EQ(ran, (std::vector<std::string>{"hardware@20"}));
  scheduler.RunDue(20, true);
  EXPECT_EQ(ran, (std::vector<std::string>{"hardware@20", "observer@10"}));

  // At a host-input point the observer runs before what is due after it.
  ran.clear();
  scheduler.Arm(watch, 30);
  scheduler.Arm(device, 40);
  scheduler.RunDue(40, true);
  EXPECT_EQ(ran, (std::vector<std::string>{"observer@30", "hardware@40"}));
  EXPECT_FALSE(scheduler.IsArmed(watch));
}

}  // namespace
