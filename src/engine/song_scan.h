#pragma once

#include <array>
#include <cstdint>

// Tick at which each order position starts when the song plays from its beginning, and at index
// `songLength` the song's total: negative when the song ends by jumping back to a position it
// has played (its magnitude is then the length up to that jump). Positions the song skips keep 0.
extern std::array<std::int32_t, 129> orderStartTicks;
// The same moments in song time, each row at the tempo it plays at (with tempo commands off,
// always 20,000,000 ns a tick); the sign of the total as in `orderStartTicks`.
extern std::array<std::int64_t, 129> orderStartNs;

// Whether Fxx from 20h sets the loaded song's tempo: tempo commands on, and the song not taken
// for one written for 50 ticks a second (an "M.K." file with a tempo command below 100 and no
// row setting both speed and tempo, which its tempo commands would stretch to 10 minutes or
// more, and longer than without them).
extern bool tempoTiming;

// Walks the loaded song once without playing it: fills both tables, decides `tempoTiming`, and
// lowers `songLength` to end a looping song at its jump back (and to the 128 positions the
// order table holds).
void ScanSong();
