// Small text helpers shared by the engine: printf-style formatting of the
// reply catalogue, trimming, case folding and integer parsing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessor::ftp {

// snprintf into a std::string; the format must be one of the catalogue texts.
template <typename... Args>
std::string Format(const char* format, Args... args);

std::string Trim(std::string_view s);           // blanks and control characters, both ends
std::string TrimLeft(std::string_view s);
std::string UpperCase(std::string_view s);      // ASCII only
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);   // ASCII, case-insensitive
bool StartsWithText(std::string_view s, std::string_view prefix);  // case-insensitive
// A decimal integer with an optional sign, nothing else (no blanks); nullopt otherwise.
std::optional<int64_t> ParseInt(std::string_view s);
// Puts a client's text in place of the format's %s as raw bytes: the text may
// hold any byte and is never read as a format itself.
std::string WithClientText(const char* format, const std::string& text);
// Cuts the text before the first delimiter off `s` and returns it; removes the
// delimiter too. Without a delimiter the whole rest is returned and `s` is emptied.
std::string Fetch(std::string& s, char delimiter = ' ');

}  // namespace tessor::ftp

#include "ftp/text_format_impl.h"
