/*
 * Attaches the WAV, tap and video recordings to a scripted run through the hooks that RunScript
 * calls. The prepare hook starts the outputs, timeAdvanced keeps the mix up to date, and finished
 * completes and destroys them while the machine still exists. A failed start leaves by an
 * exception, while a failed finish is noted and turned into exit code 1 after the run.
 */
#include "host/offline/recorded_run.h"

#include <iostream>

#include "host/video/video_format.h"
#include "host/video/video_recording.h"

namespace host {

namespace {

// Thrown in the prepare hook to get out of RunScript before the program starts; RunRecorded
// catches it.
struct RecordingFailed {
  std::string reason;
};

}  // namespace

bool FinishAll(MixRecording& recording, TapSet& taps, VideoRecording* video, std::string& errors) {
  bool ok = true;
  std::string error;
  const auto finished = [&](bool done) {
    if (!done) errors += "ondascope: " + error + "\n";
    ok = ok && done;
  };
  // The mix finishes before the video, because its last frames still go through the listener into
  // the video's sound track.
  finished(recording.Finish(error));
  finished(taps.Finish(error));
  if (video != nullptr) finished(video->Finish(error));
  return ok;
}

void RemoveUnstarted(const std::filesystem::path& output) {
  std::error_code ignored;
  if (!output.empty()) std::filesystem::remove(output, ignored);
}

int RunRecorded(const MachineSetup& setup, const std::vector<ScriptCommand>& commands,
                ScriptRunOptions options, const Recordings& recordings, pc::TimeNs length) {
  std::unique_ptr<MixRecording> recording;
  std::unique_ptr<VideoRecording> video;
  TapSet taps;
  std::string error;
  bool written = true;
  options.prepare = [&](pc::Machine& machine) {
    recording = MixRecording::Start(machine, recordings.wav, error);
    if (!recording) throw RecordingFailed{error};
    // A later output that cannot start leaves no WAV begun for nothing.
    const auto abandon = [&](std::string_view option) {
      // The recording is destroyed before its file is removed, so nothing is still writing to that
      // path.
      recording.reset();
      taps = TapSet{};
      RemoveUnstarted(recordings.wav);
      throw RecordingFailed{std::string(option) + ": " + error};
    };
    if (!taps.Start(machine, recordings.taps, error)) abandon("--tap");
    if (recordings.video.empty()) return;
    video = VideoRecording::Start(machine, recordings.video, *FindVideoFormat(recordings.video),
                                  length, error);
    if (!video) abandon("--video");
    // The lambda refers to the local pointer, not to the object, so the video must stay in place
    // as long as the mix can deliver frames.
    recording->SetListener(
        [&video](std::span<const std::int16_t> frames) { video->AddSound(frames); });
  };
  options.timeAdvanced = [&](pc::Machine&, pc::TimeNs) {
    if (recording) recording->Pump();
  };
  // The recordings hold on to the machine's speakers and timers: they end before it does.
  options.finished = [&](pc::Machine&) {
    // Each output is completed even when another has failed: one full disk loses no other file.
    written = FinishAll(*recording, taps, video.get(), error);
    video.reset();
    recording.reset();
  };
  int exitCode = 1;
  try {
    exitCode = RunScript(setup, commands, options);
  } catch (const RecordingFailed& failed) {
    std::cerr << "ondascope: " << failed.reason << '\n';
    return 1;
  }
  // A lost output outweighs the program's own exit code, even one of 0.
  if (!written) {
    std::cerr << error;
    return 1;
  }
  return exitCode;
}

}  // namespace host
