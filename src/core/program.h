#pragma once

// The program's entry point: start-up, the main loop, shut-down. Ends through EndProgram.
void ProgramMain();

// The main loop; returns once `quitRequested` is set.
void MainLoop();
// Esc and "Quit": the screen fades, text mode returns, the exit text is printed.
void LeaveProgram();
void Quit();

// The lines printed when the program ends.
inline constexpr const char* kExitText[] = {
    "",
    " Thank you for using Ondascope 2.0.",
    " Music by the module's authors; player, visuals and PC by the Ondascope team.",
    " Four channels, fifty ticks a second. Keep on tracking!",
    "",
};
