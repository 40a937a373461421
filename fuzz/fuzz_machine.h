#pragma once

// The machine a fuzz target runs the program on: quiet, with a folder of its own as drive C:,
// where each input is written as a file for the program to open through its DOS.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "pc/machine.h"

class FuzzMachine {
 public:
  FuzzMachine() {
    char folderName[] = "/tmp/ondascope-fuzz-XXXXXX";
    if (mkdtemp(folderName) == nullptr) abort();
    folder_ = folderName;
    pc::MachineOptions options;
    options.report = [](std::string_view) {};
    machine_ = std::make_unique<pc::Machine>(options);
    machine_->dos().files().MapDrive(2, folder_);
    binding_ = std::make_unique<pc::MachineBinding>(*machine_);
  }
  ~FuzzMachine() {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

  // The input as C:\`name`.
  void WriteInput(std::string_view name, const std::uint8_t* data, std::size_t size) const {
    std::ofstream file(folder_ / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::MachineBinding> binding_;
};
