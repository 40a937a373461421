/*
 * Checks that timers armed out of order run by due time, and that host-input timers stay out of
 * both the next-due query and the run unless the caller passes true.
 */
#include "pc/scheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

TEST(Scheduler, RunsDueTimersInTimeOrderAndKeepsHostInputForItsOwnPoints) {
  Scheduler scheduler;
  std::vector<std::string> fired;
  auto late =
      scheduler.Add("late", Scheduler::Kind::kHardware, [&](TimeNs) { fired.push_back("late"); });
  auto early =
      scheduler.Add("early", Scheduler::Kind::kHardware, [&](TimeNs) { fired.push_back("early"); });
  auto key =
      scheduler.Add("key", Scheduler::Kind::kHostInput, [&](TimeNs) { fired.push_back("key"); });
  scheduler.Arm(late, 300);
  scheduler.Arm(early, 100);
  scheduler.Arm(key, 50);
  EXPECT_EQ(scheduler.NextDue(false), 100);
  EXPECT_EQ(scheduler.NextDue(true), 50);
  scheduler.RunDue(1000, false);
  EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
  scheduler.RunDue(1000, true);
  EXPECT_EQ(fired.back(), "key");
  // Firing disarms a timer: "early" was armed once, for 100, and has run.
  EXPECT_FALSE(scheduler.IsArmed(early));
}

}  // namespace
}  // namespace pc
