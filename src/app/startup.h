#pragma once

// The start-up's steps, each written once. The program's own start runs them all; the offline
// runs, the fuzz target, the benchmarks and the tests take the ones they need.

// Whether the engine's start looks for a Sound Blaster. Detection also resets the settings and
// names the configuration file; without it the settings are simply their defaults.
enum class CardSearch { kDetect, kNone };

// The records as a freshly loaded program has them (the run-time environment clears them): the
// main program's flags, the scope buffer's pointer, the module, the sequencer.
void ResetProgramRecords();
// The panel's and the displays' records at their start values: graphics, mouse, buttons,
// spectrum, lights, status panel. Touches nothing of the machine.
void ResetPanelRecords();
// The engine as start-up leaves it: defaults, settings, the sound buffer, nothing playing.
void StartEngine(CardSearch search);
// Everything a run without the panel needs (render, info): the records, then the engine with
// the card's detection.
void StartWithoutPanel();

// Start-up's stop when the program file carries no readable help.
inline constexpr char kHelpNotFoundText[] = "Help file not found";
