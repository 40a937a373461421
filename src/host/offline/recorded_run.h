#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/machine/machine_setup.h"
#include "host/media/sound_recording.h"
#include "host/offline/script_parser.h"
#include "host/offline/script_player.h"
#include "host/video/video_recording.h"

namespace host {

// What a run records as it goes, each only when named: the speakers as a 16-bit stereo 48 kHz
// WAV, devices' own streams (device name, WAV file), the screen with the speakers as a video.
struct Recordings {
  std::filesystem::path wav;
  std::vector<std::pair<std::string, std::filesystem::path>> taps;
  std::filesystem::path video;
};

// A scripted run (script_player.h) with the speakers, the taps and the video recorded from the
// program's start to the end of the run; `length` (0 unknown) for the progress. Answers the
// run's exit code, or 1 when a file cannot be written.
int RunRecorded(const MachineSetup& setup, const std::vector<ScriptCommand>& commands,
                ScriptRunOptions options, const Recordings& recordings, pc::TimeNs length);

// Completes every output of a run; false when any failed, `errors` then holds a line for each.
bool FinishAll(MixRecording& recording, TapSet& taps, VideoRecording* video, std::string& errors);

// The mix's file when the run did not start after all: an empty WAV would pass for a result.
void RemoveUnstarted(const std::filesystem::path& output);

}  // namespace host
