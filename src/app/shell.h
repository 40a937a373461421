#pragma once

// The DOS shell: the machine's command interpreter while the music plays on, and back.

#include <cstddef>
#include <string_view>

// The "OS Shell" button and the S key.
void OpenShell();
// The shell proper: the screen given up, the memory lent to the interpreter named by COMSPEC,
// the screen rebuilt on its return.
void RunShell(std::string_view message);

// The shell needs this much free memory.
constexpr std::size_t kShellMemoryBytes = 50000;
inline constexpr char kShellMessage[] = "Type EXIT to go back to Ondascope";
