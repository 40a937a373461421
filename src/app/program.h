#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The program's entry point: start-up, the main loop, shut-down. Ends through EndProgram.
void ProgramMain();

// The Misc tab's options as the host gives them (its command line's `--tempo`, `--loop`,
// `--backward-jumps`, `--stereo-mixing`, `--defective`): each one given is set as if ticked
// before the first song starts, over the saved settings.
struct OptionRequest {
  std::optional<std::uint8_t> tempoCommands;
  std::optional<std::uint8_t> loopSong;
  std::optional<std::uint8_t> backwardJumps;
  std::optional<std::uint8_t> stereoMixing;
  std::optional<std::uint8_t> defectivePolicy;
};
void ApplyOptionRequest(const OptionRequest& request);

// How the host starts the program (its command line's `--device` and `--rate`). Start-up applies
// it over the defaults once every subsystem is initialised, before the first module starts; a
// device the hardware found cannot serve keeps the default, and the host hears of it through
// `deviceRefused` when it gave one. Start-up never resets it.
struct StartRequest {
  std::optional<std::uint8_t> playDevice;
  std::optional<std::uint16_t> mixingRate;
  void (*deviceRefused)(std::uint8_t device) = nullptr;
  // Told after each read of a module file, before the defective-module policy, with the path
  // the program gave its DOS: the host names there what the panel does not say.
  void (*moduleRead)(std::string_view path) = nullptr;
  // Told when command-line argument `argument` (from 1) found no file, with the DOS error of its
  // search, as the message box that says so appears.
  void (*searchFailed)(std::size_t argument, std::uint16_t dosError) = nullptr;
  // Told as the program begins to leave, while its last screen still shows (before the fade).
  void (*leaving)() = nullptr;
  // The Misc tab's options; a host with no one to answer the program's question sets the
  // "Defective MoD loading" policy here.
  OptionRequest options{};
};
extern StartRequest startRequest;

// Everything before the main loop: the subsystems' initialisations, the panel on the screen,
// the file list built and its first module playing.
void StartProgram();
// The main loop; returns once `quitRequested` is set.
void MainLoop();
// One pass of it: the displays, one key, the mouse's click, the advance at the song's end.
void MainLoopPass();

// The lines printed when the program ends.
inline constexpr const char* kExitText[] = {
    "",
    " Thank you for using Ondascope 2.0.",
    " Music by the module's authors; player, visuals and PC by the Ondascope team.",
    " Four channels, fifty ticks a second. Keep on tracking!",
    "",
};
