// The machine's DOS around a child program: the environment, the program block lent and taken
// back, EXEC of the built-in command interpreter and of host programs, and the interpreter's
// commands as a user types them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "pc/dos/child_handoff.h"
#include "pc/dos/dos_environment.h"
#include "pc/machine.h"
#include "support/archive_file.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

// The last line gets its newline too, so an expected text can pin the end of a line, as
// "C:\\SONGS\n" does.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Gives the program's unused memory to DOS, as a program does before EXEC.
void ShrinkBlock(pc::Machine& machine) {
  // The size is in paragraphs of 16 bytes, counted from the PSP. The + 1 covers a partly used last
  // paragraph: a used top of 12345h gives segment 1235h. A failed ASSERT leaves only this helper,
  // and the test goes on.
  pc::DosMemory& memory = machine.dos().memory();
  ASSERT_TRUE(
      memory.ResizeProgramBlock(memory.PoolUsedTop() / 16 + 1 - pc::DosMemory::kPspSegment).ok());
}

// Pushes everything at once and fails when the BIOS buffer is full, so it suits short texts only;
// Typist handles longer ones.
void Type(pc::Machine& machine, const std::string& text) {
  for (char c : text) ASSERT_TRUE(machine.keyboard().Push(static_cast<std::uint8_t>(c), 0));
}

// Keys given as a user types them: as fast as the BIOS buffer (15 keys) takes them.
class Typist {
 public:
  // The timer's callback holds this object's address. That is why the destructor removes the timer
  // and copying is ruled out.
  explicit Typist(pc::Machine& machine)
      : machine_(machine),
        timer_(machine.scheduler().Add("typist", pc::Scheduler::Kind::kHostInput,
                                       [this](pc::TimeNs) { Feed(); })) {}
  ~Typist() { machine_.scheduler().Remove(timer_); }
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;

  // Text is added behind what still waits, so several calls keep their order. The first keys go in
  // at once, before the machine runs.
  void Type(const std::string& text) {
    pending_ += text;
    Feed();
  }

 private:
  // Pushes keys until the buffer refuses one, then drops those taken from the front. With an empty
  // buffer and 20 keys, 15 go in now and 5 wait.
  void Feed() {
    std::size_t taken = 0;
    while (taken < pending_.size() &&
           machine_.keyboard().Push(static_cast<std::uint8_t>(pending_[taken]), 0)) {
      ++taken;
    }
    pending_.erase(0, taken);
    // The timer is armed anew for each further try, 1 ms of machine time later. The rest therefore
    // arrives only if the reader lets the clock run.
    if (!pending_.empty()) machine_.scheduler().Arm(timer_, machine_.clock().Now() + 1'000'000);
  }

  pc::Machine& machine_;
  pc::Scheduler::TimerId timer_;
  std::string pending_;
};

TEST(DosEnvironment, NamesAreUpperCaseEmptyRemovesAndTheBlockLiesBelowThePsp) {
  TestMachine t;
  pc::Dos& dos = t.machine().dos();
  EXPECT_EQ(dos.environment().Get("comspec"), "C:\\COMMAND.COM");
  ASSERT_TRUE(dos.SetEnvironmentVariable("path", "C:\\BIN"));
  EXPECT_EQ(dos.environment().Get("PATH"), "C:\\BIN");
  ASSERT_TRUE(dos.SetEnvironmentVariable("Path", "D:\\"));
  EXPECT_EQ(dos.environment().Get("PATH"), "D:\\") << "a name set again is replaced";
  dos.SetEnvironmentVariable("PATH", "");
  // An empty value removes the name altogether; it does not leave an empty entry.
  EXPECT_FALSE(dos.environment().Get("PATH").has_value());

  // The block that word 2Ch of the PSP names: strings and zeros, a zero at the end.
  pc::Memory& memory = t.machine().memory();
  const std::uint16_t segment =
      memory.Read16(pc::DosMemory::kPspSegment * 16u + pc::Dos::kPspEnvironmentWord);
  std::string block;
  // The 16-bit read looks at two bytes while the loop steps by one, so it stops only at two zeros
  // in a row. A single zero between strings becomes '|', and the last string gets none after it.
  for (std::uint32_t at = segment * 16u; memory.Read16(at) != 0; ++at) {
    block += static_cast<char>(memory.Read8(at) == 0 ? '|' : memory.Read8(at));
  }
  EXPECT_EQ(block, "COMSPEC=C:\\COMMAND.COM|PROMPT=$P$G");

  // The value alone is as long as the block, so with "BIG=" before it there is no room.
  EXPECT_FALSE(dos.SetEnvironmentVariable("BIG", std::string(pc::DosEnvironment::kBlockBytes, 'x')))
      << "a block that would overflow is refused";
  EXPECT_FALSE(dos.environment().Get("BIG").has_value());
}

TEST(ChildHandoff, WhatAChildInheritsSurvivesTheCommandLine) {
  pc::ChildHandoff handoff;
  // A vector of zero must come back as well as one with a value.
  handoff.vectors = {{0x81, 0xE3E3E3E3}, {0x60, 0}};
  // The second entry holds '.' and ':', which the encoded text uses as its own marks, so they must
  // not split the value.
  handoff.environment = {"COMSPEC=C:\\COMMAND.COM", "ODD=a.b:c;d=e f"};
  handoff.currentDrive = 3;
  // The empty entries must keep their places, because a directory's position in the list tells its
  // drive.
  handoff.directories = {"", "", "WORK\\SUB", "MUSIC"};
  handoff.arguments = {"SONG.MOD", "/X"};
  const auto back = pc::ChildHandoff::Decode(handoff.Encode());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->vectors, handoff.vectors);
  EXPECT_EQ(back->environment, handoff.environment);
  EXPECT_EQ(back->currentDrive, 3);
  EXPECT_EQ(back->directories, handoff.directories);
  EXPECT_EQ(back->arguments, handoff.arguments);

  // An empty text, values with a digit too few and an unknown section name are each refused as a
  // whole.
  for (const char* bad : {"", "drive:0", "drive:02.env:4", "drive:02.what:41", "v81:1"}) {
    EXPECT_FALSE(pc::ChildHandoff::Decode(bad).has_value()) << bad;
  }
}

TEST(DosMemory, TheBlockGrowsBackOnlyIntoMemoryNobodyHolds) {
  pc::DosMemory memory(1 << 20);
  const std::uint32_t full = memory.ProgramBlockParagraphs();
  ASSERT_NE(memory.Allocate(1000), nullptr);
  // At the start the block takes up the memory, so there is not enough above it for a child.
  EXPECT_LT(memory.FreeAboveProgramBlock(), pc::DosExec::kChildMinimumBytes);
  // Rounds the used top up to a whole paragraph. If the pool starts on a paragraph boundary, 1,000
  // bytes take 63 paragraphs, or 1,008 bytes, and 8 bytes stay free.
  const std::uint32_t small = (memory.PoolUsedTop() + 15) / 16 - pc::DosMemory::kPspSegment;
  ASSERT_TRUE(memory.ResizeProgramBlock(small).ok());
  EXPECT_LT(memory.LargestFreeBlock(), 16u) << "what is left of the last paragraph";
  EXPECT_GT(memory.FreeAboveProgramBlock(), 1000000u);
  // A hundred paragraphs are 1,600 bytes, more than the 1,000 allocated, so this size would cut
  // into the allocation.
  EXPECT_FALSE(memory.ResizeProgramBlock(small - 100).ok()) << "the pool's blocks must fit";

  memory.KeepAbove(64 * 1024);  // a program left resident above the block
  // 64 KB are 4,096 paragraphs, which the block can no longer grow into.
  const pc::DosResult grown = memory.ResizeProgramBlock(full);
  EXPECT_EQ(grown.error, pc::dos_error::kInsufficientMemory);
  // A refused request still answers with the largest possible size, and the next call asks for
  // exactly that.
  EXPECT_EQ(grown.value, full - 64 * 1024 / 16) << "the most the block can have";
  ASSERT_TRUE(memory.ResizeProgramBlock(grown.value).ok());
  // The regained memory joins the pool's free rest as one block: 1,048,576 - 65,536 - 1,000 =
  // 982,040 bytes.
  EXPECT_EQ(memory.LargestFreeBlock(), (1u << 20) - 64 * 1024 - 1000);
}

TEST(DosExec, NeedsMemoryAboveTheBlockAndAProgramItCanRun) {
  TestMachine t;
  pc::Machine& machine = t.machine();
  pc::DosExec& exec = machine.dos().exec();
  const pc::DosEnvironment& environment = machine.dos().environment();
  EXPECT_EQ(exec.Run("C:\\COMMAND.COM", "/C ECHO hello", environment).error,
            pc::dos_error::kInsufficientMemory)
      << "the whole memory is the program's until it shrinks its block";
  ShrinkBlock(machine);
  // The same command succeeds once the block is shrunk, so memory was the only obstacle.
  ASSERT_TRUE(exec.Run("C:\\COMMAND.COM", "/C ECHO hello", environment).ok());
  EXPECT_EQ(t.lines().back(), "hello");
  EXPECT_EQ(exec.Run("C:\\NOPE.EXE", "", environment).error, pc::dos_error::kFileNotFound);
  // This file exists, unlike the one before, so the error changes from "not found" to "invalid
  // format".
  t.root().Write("OTHER.EXE", std::string("MZ"));
  EXPECT_EQ(exec.Run("C:\\OTHER.EXE", "", environment).error, pc::dos_error::kInvalidFormat)
      << "a host file that no launcher takes";
}

// A host program that writes its text in two pieces, some host time apart, then ends.
class FakeHostProgram final : public pc::HostProgram {
 public:
  explicit FakeHostProgram(std::deque<std::string> pieces) : pieces_(std::move(pieces)) {}
  // True means the program is still running, even when it wrote nothing; false means it has ended.
  // Two calls in three bring nothing: with two pieces, calls 3 and 6 deliver them and call 9 ends
  // the program.
  bool Wait(pc::TimeNs, std::string& output) override {
    if (++calls_ % 3 != 0) return true;
    if (pieces_.empty()) return false;
    output += pieces_.front();
    pieces_.pop_front();
    return true;
  }
  std::uint8_t ExitCode() const override { return 7; }

 private:
  std::deque<std::string> pieces_;
  int calls_ = 0;
};

TEST(DosExec, AHostProgramsTextReachesTheScreenWhileTheMachineRunsOn) {
  TestMachine t;
  pc::Machine& machine = t.machine();
  ShrinkBlock(machine);
  t.root().Write("CHILD.EXE", std::string("host program"));
  // This value is no handler's address but a mark that a resident program leaves for others to
  // find, and a child must see it.
  machine.vectors().Set(0x81, pc::FarPtr{0xE3E3, 0xE3E3});
  machine.dos().files().ChangeDirectory("C:\\");
  pc::ChildHandoff seen;
  machine.dos().exec().SetLauncher(
      [&seen](const std::filesystem::path& file,
              const pc::ChildHandoff& handoff) -> std::unique_ptr<pc::HostProgram> {
        // Null means that this launcher does not take the file.
        if (file.filename() != "CHILD.EXE") return nullptr;
        seen = handoff;
        return std::make_unique<FakeHostProgram>(
            std::deque<std::string>{"\nfirst line\n", "second line\n"});
      });
  const std::uint32_t ticksBefore = machine.bios().Ticks();
  // Exec takes the name as given and adds no extension, so "CHILD" is not found although CHILD.EXE
  // exists.
  ASSERT_TRUE(machine.dos().exec().Run("CHILD", "ARG1  ARG2", machine.dos().environment()).error ==
              pc::dos_error::kFileNotFound);
  ASSERT_TRUE(
      machine.dos().exec().Run("CHILD.EXE", "ARG1  ARG2", machine.dos().environment()).ok());
  EXPECT_EQ(machine.dos().exec().ReturnCode(), 7);
  // The text starts with a line feed, so its first line lands on row 1 and not row 0.
  EXPECT_EQ(machine.video().TextLine(1).substr(0, 10), "first line");
  EXPECT_EQ(machine.video().TextLine(2).substr(0, 11), "second line");
  EXPECT_EQ(machine.video().CursorColumn(), 0) << "LF alone became CR LF";
  EXPECT_GT(machine.bios().Ticks(), ticksBefore) << "the waits are Halt(): the timer ran on";
  // Two spaces between the arguments do not make an empty third one.
  EXPECT_EQ(seen.arguments, (std::vector<std::string>{"ARG1", "ARG2"}));
  EXPECT_EQ(seen.environment, machine.dos().environment().Entries());
  const auto mark = std::find(seen.vectors.begin(), seen.vectors.end(),
                              std::pair<std::uint8_t, std::uint32_t>{0x81, 0xE3E3E3E3});
  EXPECT_NE(mark, seen.vectors.end()) << "the resident mark goes along";
  // Vector 8 is the timer interrupt's and points to code in this machine, so it must be left out
  // of the hand-over.
  for (const auto& [vector, value] : seen.vectors) {
    EXPECT_NE(vector, 0x08) << "vectors holding code mean nothing in another process";
  }
}

// The interpreter as a user meets it: each line typed at its prompt and what the screen shows.
class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sizes here come back in the DIR cases: 1,234 bytes for A.MOD and 77 for X.MOD.
    t_.root().Write("SONGS/A.MOD", std::string(1234, 'x'));
    // The file has 28 bytes: two lines of 9, the 1Ah mark and 9 more. DIR shows all 28, while TYPE
    // stops at the mark.
    t_.root().Write("README.TXT", std::string("line one\nline two\n\x1Anot shown"));
    testing_support::WriteArchive(t_.root().path() / "PACK.ZIP", testing_support::ArchiveKind::kZip,
                                  {{"X.MOD", std::vector<std::uint8_t>(77, 'x')}});
    // Without this every Run() would fail for lack of memory.
    ShrinkBlock(t_.machine());
  }
  // Types the lines (and EXIT), runs the interpreter, answers what it wrote.
  std::string Session(const std::vector<std::string>& typed) {
    // Run() returns only when the interpreter ends, so all the typing, with the closing "exit", is
    // queued beforehand. The typist must live through the run to feed what did not fit the buffer.
    Typist typist(t_.machine());
    for (const std::string& line : typed) typist.Type(line + "\r");
    typist.Type("exit\r");
    // The machine's lines pile up over several sessions, so only those written after this point
    // are answered.
    const std::size_t before = t_.lines().size();
    pc::Dos& dos = t_.machine().dos();
    EXPECT_TRUE(
        dos.exec().Run(dos.environment().Get("COMSPEC").value(), "", dos.environment()).ok());
    return Joined(
        std::vector<std::string>(t_.lines().begin() + static_cast<long>(before), t_.lines().end()));
  }
  TestMachine t_;
};

TEST_F(Interpreter, EachCommandAnswersAsDosWould) {
  struct Case {
    std::vector<std::string> typed;
    std::vector<std::string> shown;
  };
  // Each expected text only has to occur somewhere in the session. In the ECHO case the first
  // space ends the command word and the second belongs to the text, so the line starts with one
  // space.
  const std::vector<Case> cases = {
      {{"dir"},
       {" Directory of C:\\", "README   TXT         28 ", "SONGS        <DIR>",
        "PACK     ZIP <DIR>", "1 file(s)"}},
      {{"dir pack.zip"}, {" Directory of C:\\PACK.ZIP", "X        MOD         77"}},
      {{"cd pack.zip", "type x.mod"}, {"xxxxxxxxxx"}},
      {{"dir songs"}, {" Directory of C:\\SONGS", "A        MOD       1234"}},
      {{"dir *.zzz"}, {"File not found"}},
      {{"cd songs", "cd"}, {"C:\\SONGS>cd", "C:\\SONGS\n"}},
      {{"cd nowhere"}, {"Invalid directory"}},
      {{"CD\\", "cd.."}, {"C:\\>cd.."}},
      {{"type readme.txt"}, {"line one\nline two\n"}},
      {{"type missing.txt"}, {"File not found - MISSING.TXT"}},
      {{"a:"}, {"Not ready reading drive A"}},
      {{"q:"}, {"Invalid drive"}},
      {{"ver"}, {"Ondascope PC DOS version 5.00"}},
      {{"mem"}, {"bytes total memory", "bytes free"}},
      {{"set greeting=hello", "set"}, {"COMSPEC=C:\\COMMAND.COM", "GREETING=hello"}},
      {{"set broken"}, {"Syntax error"}},
      {{"echo  two  spaces"}, {"\n two  spaces\n"}},
      {{"echo"}, {"ECHO is on"}},
      {{"help"}, {"DIR [pattern]", "EXIT"}},
      {{"frobnicate"}, {"Bad command or file name"}},
      {{"readme.txt"}, {"Bad command or file name"}},
  };
  for (const Case& c : cases) {
    // The current directory belongs to the machine and outlasts a session, so a "cd" in one case
    // would otherwise shift the next.
    t_.machine().dos().files().ChangeDirectory("C:\\");
    const std::string shown = Session(c.typed);
    for (const std::string& expected : c.shown) {
      EXPECT_NE(shown.find(expected), std::string::npos)
          << "typed " << c.typed.front() << ", wanted \"" << expected << "\" in:\n"
          << shown;
    }
  }
}

// DOS cuts a typed name to eight letters (and its extension to three): the program's own long
// name runs it, as its short one does.
TEST_F(Interpreter, ATypedNameIsCutToEightLettersAsDosCutsIt) {
  int runs = 0;
  t_.machine().dos().exec().AddBuiltIn("C:\\LONGPROG.EXE", [&runs](pc::ExecContext&) {
    ++runs;
    return std::uint8_t{0};
  });
  struct Case {
    const char* typed;
    bool runs;
  };
  // "longprogram" is cut to LONGPROG and "exec" to EXE, so both find the program. "longpro" has
  // only seven letters and is not completed, and COM is a different extension.
  for (const Case& c :
       {Case{"longprog", true}, Case{"longprogram", true}, Case{"LongProgram.exe", true},
        Case{"longprog.exec", true}, Case{"longpro", false}, Case{"longprogram.com", false}}) {
    t_.machine().dos().files().ChangeDirectory("C:\\");
    // The counter runs on through all cases, so only the difference tells whether this one ran the
    // program.
    const int before = runs;
    const std::string shown = Session({c.typed});
    EXPECT_EQ(runs - before, c.runs ? 1 : 0) << c.typed << ":\n" << shown;
    // The error message must appear exactly when the program did not run.
    EXPECT_EQ(shown.find("Bad command") == std::string::npos, c.runs) << c.typed;
  }
}

// The second text is split after \x1B because a hex escape takes every hex digit that follows, and
// the "ec" of "echo" would become part of it.
TEST_F(Interpreter, ThePromptEditingAndTheEnvironmentCopy) {
  // Backspace and Esc edit the line before Enter; the screen's copy loses the characters too.
  const std::string shown = Session({"verx\b",
                                     "junk\x1B"
                                     "echo ok"});
  EXPECT_NE(shown.find("Ondascope PC DOS version 5.00"), std::string::npos) << shown;
  // The prompt stands directly before "echo ok", so Esc wiped "junk" from the screen as well as
  // from the line.
  EXPECT_NE(shown.find("C:\\>echo ok\nok\n"), std::string::npos) << shown;
  // Session() itself reads COMSPEC from the machine's environment, so a change leaking out of the
  // interpreter would also break later sessions.
  Session({"set comspec="});
  EXPECT_EQ(t_.machine().dos().environment().Get("COMSPEC"), "C:\\COMMAND.COM")
      << "the interpreter changes its own copy";
}

TEST_F(Interpreter, KeysAreReadThroughHaltSoTimeGoesOnWhileItWaits) {
  pc::Machine& machine = t_.machine();
  // The line arrives half a second of machine time after the prompt shows.
  std::string pending = "exit\r";
  // The five keys fit the BIOS buffer, so one push is enough. The callback refers to local
  // variables, so the timer must be removed before the test ends.
  const auto timer = machine.scheduler().Add("typist", pc::Scheduler::Kind::kHostInput,
                                             [&](pc::TimeNs) { Type(machine, pending); });
  machine.scheduler().Arm(timer, machine.clock().Now() + 500'000'000);
  const pc::TimeNs start = machine.clock().Now();
  const std::uint32_t ticks = machine.bios().Ticks();
  pc::Dos& dos = machine.dos();
  ASSERT_TRUE(dos.exec().Run("C:\\COMMAND.COM", "", dos.environment()).ok());
  // The line comes only when machine time reaches the timer. An interpreter that waited without
  // letting the clock run would never get it.
  EXPECT_GE(machine.clock().Now() - start, 500'000'000);
  // The BIOS timer ticks about 18.2 times a second, which makes about 9 in half a second; 8 leaves
  // room for where the wait begins.
  EXPECT_GE(machine.bios().Ticks() - ticks, 8u) << "the timer interrupt ran meanwhile";
  machine.scheduler().Remove(timer);
}

}  // namespace
