#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace host {

// The channels a signature at offset 1080 names, for the marks that trackers for more (or
// fewer) channels write there and the four-channel marks other than "M.K." and "FLT4"; 0 for
// anything else. The loader reads all of them as 15-sample modules.
int ChannelsNamedBy(const std::array<char, 4>& signature);

// What the last load leaves unsaid about `file` (named as the user knows it: its host path,
// where an "M.K." file's size is read), one line on `out`: a module made for other than four
// channels, or marked so that the loader cannot take it as a 31-sample one. Nothing for the
// modules the player reads as they were meant.
void SayWhatTheSignatureMeant(std::string_view file, std::ostream& out);

// Why the host cannot read a file the machine's DOS could not open.
std::string WhyNotOpened(const std::filesystem::path& path);
// The host file a DOS path of the current machine names, when there is one.
std::optional<std::filesystem::path> HostPathOf(std::string_view dosPath);
// What the machine's DOS found against a file it opened (its DOS path): a damaged archive, a
// file in one too large, a damaged crunched file; empty when nothing.
std::string DosProblemWith(std::string_view dosPath);

// " (why)" after a file that could not be opened, when the DOS knows why; empty otherwise.
std::string WhyInBrackets(std::string_view dosPath);

// The program's report of a module file read (its DOS path): the signature's note, and why a
// file could not be opened (the panel says nothing of that), on the standard error, with the
// host's path where the machine knows it.
void SayModuleRead(std::string_view dosPath);

}  // namespace host
