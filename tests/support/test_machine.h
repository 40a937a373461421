#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"
#include "support/program_file.h"
#include "support/temp_dir.h"

namespace testing_support {

// A quiet machine whose drive C: is a temporary folder, current for the test's lifetime; the
// text screen's lines are collected.
class TestMachine {
 public:
  explicit TestMachine(std::size_t poolBytes = 16u << 20, bool mouseDriver = true,
                       const pc::SoundBlasterConfig& card = {})
      : machine_(Options(poolBytes, mouseDriver, card, lines_)), binding_(machine_) {
    auto& files = machine_.dos().files();
    files.AddEmptyDrive(0);
    files.AddEmptyDrive(1);
    files.MapDrive(2, root_.path());
    files.SetCurrentFromHost(root_.path());
  }

  // The program started as C:\ONDASCOP.EXE, a program file with its help and picture.
  void SetProgram(const std::vector<std::string>& arguments) {
    root_.Write(kProgramFileName, ProgramFixtureBytes());
    machine_.dos().SetProgram(std::string("C:\\") + kProgramFileName, arguments);
  }

  pc::Machine& machine() { return machine_; }
  const TempDir& root() const { return root_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static pc::MachineOptions Options(std::size_t poolBytes, bool mouseDriver,
                                    const pc::SoundBlasterConfig& card,
                                    std::vector<std::string>& lines) {
    pc::MachineOptions options;
    options.poolBytes = poolBytes;
    options.mouseDriver = mouseDriver;
    options.soundBlaster = card;
    options.startTime = pc::DateTime{2024, 3, 9, 13, 45, 30, 7};
    options.consoleLine = [&lines](std::string_view line) { lines.emplace_back(line); };
    return options;
  }

  TempDir root_;
  std::vector<std::string> lines_;
  pc::Machine machine_;
  pc::MachineBinding binding_;
};

// The card's mixer (if any) at full volume with its output filter bypassed, without a port
// access: the speakers hear the DAC as it plays, for tests of the DAC's own levels.
inline void MixerWideOpen(pc::Machine& machine) {
  pc::SoundBlaster* card = machine.soundBlaster();
  pc::SbMixer* mixer = card != nullptr ? card->mixer() : nullptr;
  if (mixer == nullptr) return;
  const std::uint8_t selected = mixer->SelectedRegister();
  for (const std::uint8_t index : {pc::SbMixer::kMaster, pc::SbMixer::kVoice}) {
    mixer->SelectRegister(index);
    mixer->Write(0xFF);
  }
  mixer->SelectRegister(pc::SbMixer::kOutput);
  mixer->Write(static_cast<std::uint8_t>(mixer->Register(pc::SbMixer::kOutput) |
                                         pc::SbMixer::kOutputFilterBypass));
  mixer->SelectRegister(selected);
}

}  // namespace testing_support
