#pragma once

// Loading from the user's side beyond the command line: the file selector ("Load MoD", F3)
// and files dropped on the window.

// The selector on the module mask, the spectrum kept moving meanwhile; a chosen file is loaded,
// otherwise the song's information comes back.
void LoadFromSelector();
// Start-up: the selector's list position starts at the first entry.
void ResetSelectorLoading();
// Files the host dropped on the window since the last pass: one loads as if chosen in the
// selector; several become the file list and the first that loads plays.
void LoadDroppedFiles();
