#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A length-prefixed text of up to 255 characters, as the program's records and files keep
// them: longer text is cut, never spilled.
class ShortString {
 public:
  static constexpr std::size_t kCapacity = 255;

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: used like a string
  ShortString(const char* text) : ShortString(std::string_view(text)) {}  // NOLINT: literals

  void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(text.size() < kCapacity ? text.size() : kCapacity);
    for (std::size_t i = 0; i < length_; ++i) text_[i] = text[i];
  }
  void Append(std::string_view text) {
    std::string joined(View());
    joined += text;
    Assign(joined);
  }
  void Clear() { length_ = 0; }

  std::string_view View() const { return std::string_view(text_.data(), length_); }
  std::string Str() const { return std::string(View()); }
  std::size_t Size() const { return length_; }
  bool Empty() const { return length_ == 0; }
  char operator[](std::size_t i) const { return text_[i]; }

  bool operator==(const ShortString& other) const { return View() == other.View(); }
  bool operator==(std::string_view other) const { return View() == other; }
  bool operator==(const char* other) const { return View() == std::string_view(other); }

 private:
  std::uint8_t length_ = 0;
  std::array<char, kCapacity> text_{};
};
