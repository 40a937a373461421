/*
 * Builds a quoted JSON string in one pass over raw bytes, escaping whatever is not plain printable
 * ASCII.
 */
#include "host/reports/json_writer.h"

#include <cstdio>

namespace host {

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    }
  }
  out += '"';
  return out;
}

}  // namespace host
