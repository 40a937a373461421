#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/program.h"
#include "host/command_line/play_options.h"
#include "host/machine/machine_setup.h"
#include "pc/board/virtual_time.h"

namespace host {

struct RenderOptions {
  std::filesystem::path output;        // 16-bit stereo 48 kHz WAV of the speakers, if any
  std::optional<pc::TimeNs> duration;  // machine time; otherwise until the song ends
  SoundOptions sound;
  OptionRequest options;        // the Misc tab's, over the defaults
  std::filesystem::path video;  // the screen and the speakers as a video, if any
};

// Plays the first file argument (the demo song when there is none, which the standard error tells)
// through the engine and the machine in offline time, without the panel: load, pre-scan, start on
// the chosen device, run until the song ends or the duration is over (without a duration, a song
// that goes round for ever stops where it would have ended), stop. Answers the exit code: 0, 1
// when the file cannot be opened, `--defective skip` drops it, or a WAV cannot be written. With a
// video, the whole program runs instead, showing the panel as the song plays, and quits at the end.
int RunRender(const MachineSetup& setup, const RenderOptions& options);

// Where the demo song may lie, in order: beside the program (the build's own folder), then in
// the installed data folder ../share/ondascope.
std::vector<std::filesystem::path> DemoSongPlaces(const std::filesystem::path& executable);
std::optional<std::filesystem::path> FindDemoSong(const std::filesystem::path& executable);

}  // namespace host
