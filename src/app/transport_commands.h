#pragma once

// The commands that the keys and the panel buttons share: the transport, file and pattern
// stepping, the mixing rate, the voice switches, the picture mode and the way out.

#include <cstddef>
#include <cstdint>

// Starts the song, or resumes it when paused; acts only while nothing plays.
void Play();
// Pauses a playing song, or resumes a paused one.
void Pause();
// Stops a playing song; a paused song stays paused.
void Stop();
// While the song plays: on to the next order, or back to the one before the current one.
void NextPattern();
void PreviousPattern();
// Step through the file list, skipping files that load nothing.
void NextFile();
void PreviousFile();
// In steps of 1,000 Hz, or 2,000 Hz at the high rates; applied at once while playing.
void RaiseMixingRate();
void LowerMixingRate();
// Voice 1..4 on or off (its engine channel is voiceChannel[voice]).
void ToggleVoice(std::uint8_t voice);
// Into or out of the full-screen picture.
void TogglePictureMode();
// Out of the picture mode: the buttons, the panel's screen, the cursor and the palette back.
void BackToPanel();
// Esc and "Quit": the screen fades, text mode returns, the exit text is printed; the main loop
// ends after this pass.
void LeaveProgram();
void Quit();

// The picture mode needs this much free memory.
constexpr std::size_t kPictureMemoryBytes = 32000;
inline constexpr char kNotEnoughMemoryText[] = "Sorry, not enough memory.";
