#pragma once

// One pending key, if any, is read and acted on (one call per main-loop pass).
void HandleKeyboard();
