/*
 * Plays a parsed script against a machine in virtual time and reports how the run went. RunScript
 * builds the machine, installs ScriptRun as its pacer and runs the program. ScriptRun keeps one
 * timer armed for whatever comes first: the next command, another try at typing, or the deadline
 * after a quit. Exceptions thrown from the timer or the pacer end the run and are caught in
 * RunScript, which still calls the finishing hooks and takes the final screenshot before it picks
 * the exit code.
 */
#include "host/offline/script_player.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <sstream>
#include <string>

#include "app/program.h"
#include "host/machine/playable_paths.h"
#include "host/media/output_probe.h"
#include "host/media/png_writer.h"
#include "pc/chips/keyboard.h"

namespace host {

namespace {

using pc::TimeNs;

// Typed text waits for room in the keyboard buffer (15 keys), looked at this often.
constexpr TimeNs kTypingInterval = 10 * pc::kNsPerMillisecond;

// A program that has not ended this long after a quit is waiting for something the script
// never gives (a Return, say); the run stops rather than wait for ever.
constexpr TimeNs kQuitGrace = 60 * pc::kNsPerSecond;

struct ScriptStopped {
  std::string reason;
};

// Adding a whole second keeps the leading zeros: for 1.05 s the remainder becomes 1050000000,
// whose digits after the first give "050", so the result is "1.050". Further digits are cut, not
// rounded.
std::string Seconds(TimeNs t) {
  std::ostringstream out;
  out << t / pc::kNsPerSecond << '.'
      << std::to_string(t % pc::kNsPerSecond + pc::kNsPerSecond).substr(1, 3);
  return out.str();
}

// The script as host input: one host-input timer, armed for the next command, so commands land
// only where the program waits or calls a service. It is the machine's pacer too, which lets the
// run be watched as time advances.
class ScriptRun final : public pc::Pacer {
 public:
  // The commands and options are held by reference and must outlive the run. The timer is only
  // added here; nothing is due until Start arms it.
  ScriptRun(pc::Machine& machine, const std::vector<ScriptCommand>& commands,
            const ScriptRunOptions& options)
      : machine_(machine),
        commands_(commands),
        options_(options),
        timer_(machine.scheduler().Add("script", pc::Scheduler::Kind::kHostInput,
                                       [this](TimeNs) { OnTimer(); })) {}
  ~ScriptRun() override { machine_.scheduler().Remove(timer_); }
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  // Does not sleep: it answers the due time at once, so machine time jumps from event to event.
  TimeNs WaitUntil(TimeNs now, TimeNs nextDue) override {
    if (options_.timeAdvanced) options_.timeAdvanced(machine_, now);
    if (options_.quitWhen && !quitting_ && options_.quitWhen()) {
      Quit(now);
      Arm();
      // Arm has just set the deadline after the quit, which may come before the due time passed
      // in, or replace one of kNever that would count as stuck below.
      nextDue = std::min(nextDue, machine_.scheduler().NextDue(true));
    }
    if (nextDue == pc::kNever) {
      throw pc::MachineStuck{"the program waits, but no timer or device will ever wake it"};
    }
    return nextDue;
  }

  void Start() { Arm(); }
  // Only a screenshot that could not be saved sets this; a lost key does not.
  bool Failed() const { return failed_; }
  // The first command that did not run, if any.
  const ScriptCommand* NotRun() const {
    return next_ < commands_.size() ? &commands_[next_] : nullptr;
  }
  std::size_t NotRunCount() const { return commands_.size() - next_; }

 private:
  void OnTimer() {
    const TimeNs now = machine_.clock().Now();
    // Text still waiting goes in before the commands now due, so a key that follows it in the
    // script does not needlessly get ahead.
    FeedTyping();
    while (next_ < commands_.size() && commands_[next_].time <= now) Execute(commands_[next_++]);
    // With quitWhen set, the end of the script does not end the program; WaitUntil asks the
    // condition instead.
    if (next_ == commands_.size() && !quitting_ && !options_.quitWhen) Quit(now);
    if (quitting_ && now >= quitAt_ + kQuitGrace) {
      throw ScriptStopped{"the program did not end within " + Seconds(kQuitGrace) +
                          " s of machine time after quit"};
    }
    Arm();
  }

  // Takes the earliest of the reasons to wake. At 2.000 s with text waiting and a command at 2.500
  // s, the timer is set for 2.010 s; with no reason left it is disarmed.
  void Arm() {
    TimeNs due = pc::kNever;
    if (next_ < commands_.size()) {
      due = commands_[next_].time;
    } else if (!quitting_ && !options_.quitWhen) {
      due = machine_.clock().Now();  // an empty script quits at once
    }
    if (quitting_) due = std::min(due, quitAt_ + kQuitGrace);
    if (!typing_.empty()) due = std::min(due, machine_.clock().Now() + kTypingInterval);
    if (due == pc::kNever) {
      machine_.scheduler().Disarm(timer_);
    } else {
      machine_.scheduler().Arm(timer_, due);
    }
  }

  void FeedTyping() {
    // A refused key stays at the front, so typed text waits for room and keeps its order.
    while (!typing_.empty() &&
           machine_.keyboard().Push(typing_.front().character, typing_.front().scanCode)) {
      typing_.pop_front();
    }
  }

  void Quit(TimeNs now) {
    PushKey(BiosKey{0x1B, pc::scan::kEsc}, 0);
    quitting_ = true;
    quitAt_ = now;
  }

  void PushKey(const BiosKey& key, int line) {
    // A single key is tried once and dropped with a message when there is no room, unlike typed
    // text.
    if (machine_.keyboard().Push(key.character, key.scanCode)) return;
    std::cerr << "ondascope: script line " << line
              << ": the keyboard buffer is full; the key is lost\n";
  }

  void Shot(const ScriptCommand& command, bool wholeVirtualScreen) {
    std::string error;
    const bool saved = wholeVirtualScreen ? SaveVirtualScreenPng(machine_, command.file, &error)
                                          : SaveScreenPng(machine_, command.file, &error);
    if (saved) return;
    std::cerr << "ondascope: script line " << command.line << ": no screenshot: " << error << '\n';
    // The run goes on after a failed picture, and RunScript turns the flag into exit code 1 at the
    // end.
    failed_ = true;
  }

  void Execute(const ScriptCommand& command) {
    using Kind = ScriptCommand::Kind;
    using Input = pc::MouseDriver::Input;
    pc::MouseDriver& mouse = machine_.mouse();
    switch (command.kind) {
      case Kind::kKey:
        PushKey(command.key, command.line);
        break;
      case Kind::kType:
        // Appended behind text that is still waiting, then fed at once; what does not fit is left
        // to OnTimer.
        typing_.insert(typing_.end(), command.keys.begin(), command.keys.end());
        FeedTyping();
        break;
      case Kind::kMove:
        mouse.Deliver(Input::MoveTo(command.x, command.y));
        break;
      case Kind::kPress:
        mouse.Deliver(Input::Press(pc::MouseDriver::kLeft));
        break;
      case Kind::kRelease:
        mouse.Deliver(Input::Release(pc::MouseDriver::kLeft));
        break;
      case Kind::kClick:
        mouse.Deliver(Input::MoveTo(command.x, command.y));
        mouse.Deliver(Input::Press(pc::MouseDriver::kLeft));
        mouse.Deliver(Input::Release(pc::MouseDriver::kLeft));
        break;
      case Kind::kShot:
        Shot(command, false);
        break;
      case Kind::kVirtualShot:
        Shot(command, true);
        break;
      case Kind::kQuit:
        Quit(machine_.clock().Now());
        break;
      case Kind::kDrop:
        machine_.dos().DropDosPaths(DroppedDosPaths(machine_.dos().files(), command.files));
        break;
    }
  }

  pc::Machine& machine_;
  const std::vector<ScriptCommand>& commands_;
  const ScriptRunOptions& options_;
  pc::Scheduler::TimerId timer_;
  std::size_t next_ = 0;
  bool quitting_ = false;
  TimeNs quitAt_ = 0;
  std::deque<BiosKey> typing_;
  bool failed_ = false;
};

// The final screenshot is of the last screen the program showed: taken as it begins to leave
// (before the fade and the exit text), or at the end when it never did.
struct LeavingShot {
  pc::Machine* machine = nullptr;
  std::filesystem::path path;
  bool taken = false;
  bool saved = false;
  std::string error;
};
// The leaving hook takes no arguments, so the picture's state has to be reachable from here. It is
// null outside a run with a final screenshot.
LeavingShot* leavingShot = nullptr;

void ShootBeforeLeaving() {
  if (leavingShot == nullptr || leavingShot->taken) return;
  // Set before saving, so a failed attempt also counts: RunScript then reports its error instead
  // of shooting a later screen.
  leavingShot->taken = true;
  leavingShot->saved = SaveScreenPng(*leavingShot->machine, leavingShot->path, &leavingShot->error);
}

// The pictures' files are named before the run: one that cannot be written ends it at once,
// rather than after the minutes it took to get there.
bool PicturesCanBeWritten(const std::vector<ScriptCommand>& commands,
                          const ScriptRunOptions& options) {
  std::string error;
  if (!options.finalScreenshot.empty() && !CanWrite(options.finalScreenshot, error)) {
    std::cerr << "ondascope: --screenshot: " << error << '\n';
    return false;
  }
  for (const ScriptCommand& command : commands) {
    const bool shot = command.kind == ScriptCommand::Kind::kShot ||
                      command.kind == ScriptCommand::Kind::kVirtualShot;
    if (shot && !CanWrite(command.file, error)) {
      std::cerr << "ondascope: script line " << command.line << ": " << error << '\n';
      return false;
    }
  }
  return true;
}

}  // namespace

int RunScript(const MachineSetup& setup, const std::vector<ScriptCommand>& commands,
              const ScriptRunOptions& options) {
  // Checked before the machine is made and before the prepare hook, so a refusal starts no
  // recording.
  if (!PicturesCanBeWritten(commands, options)) return 1;
  auto machine = MakeMachine(setup);
  // Declared after the machine and so destroyed before it, as the destructor still needs the
  // scheduler to remove its timer.
  ScriptRun run(*machine, commands, options);
  machine->SetPacer(&run);
  // The hook comes before the timer is armed, so recordings are in place before the first command.
  // An exception from it passes through to the caller.
  if (options.prepare) options.prepare(*machine);
  run.Start();
  LeavingShot shot;
  shot.machine = machine.get();
  shot.path = options.finalScreenshot;
  const auto previousLeaving = startRequest.leaving;
  if (!options.finalScreenshot.empty()) {
    leavingShot = &shot;
    startRequest.leaving = ShootBeforeLeaving;
  }
  // Stays 1 when the run is stopped by one of the exceptions below.
  int exitCode = 1;
  try {
    exitCode = machine->Run(ProgramMain);
  } catch (const pc::MachineStuck& stuck) {
    std::cerr << "ondascope: the machine stopped: " << stuck.reason << '\n';
  } catch (const ScriptStopped& stopped) {
    std::cerr << "ondascope: the run stopped: " << stopped.reason << '\n';
  }
  // The hook and the pointer are put back before `shot` goes out of scope, since both lead to that
  // local.
  startRequest.leaving = previousLeaving;
  leavingShot = nullptr;
  const TimeNs end = machine->clock().Now();
  // One last call covers the time since the final wait, so a recording reaches the end before it
  // is finished.
  if (options.timeAdvanced) options.timeAdvanced(*machine, end);
  if (options.finished) options.finished(*machine);
  machine->SetPacer(nullptr);
  // Commands left over are only reported; they do not change the exit code.
  if (const ScriptCommand* first = run.NotRun()) {
    std::cerr << "ondascope: the program ended at " << Seconds(end) << " s, before line "
              << first->line << " of the script; " << run.NotRunCount()
              << " command(s) did not run\n";
  }
  if (!options.finalScreenshot.empty()) {
    // Reached without a picture when the program never began to leave, for instance after it got
    // stuck.
    if (!shot.taken) shot.saved = SaveScreenPng(*machine, shot.path, &shot.error);
    if (!shot.saved) {
      std::cerr << "ondascope: no screenshot: " << shot.error << '\n';
      return 1;
    }
  }
  return run.Failed() ? 1 : exitCode;
}

}  // namespace host
