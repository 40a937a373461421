#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// JSON text for a string of raw bytes from a DOS file: printable ASCII as it is, every other
// byte as the code point of the same value, so no byte is lost and the output stays valid.
std::string JsonString(std::string_view bytes);

}  // namespace host
