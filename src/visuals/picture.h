#pragma once

// The full-screen picture as the picture-mode switch sees it.

// Switches to the 320 × 200 picture with a black palette and draws it.
void LoadPicture();
