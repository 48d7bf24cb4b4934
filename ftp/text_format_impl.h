/*
 * Format measures the text with a sizeless snprintf, then sizes a string to exactly that length
 * and prints into it; size plus one leaves room for the terminator.
 */
#pragma once
#include <cstdio>

namespace tessor::ftp {

template <typename... Args>
std::string Format(const char* format, Args... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    int n = std::snprintf(nullptr, 0, format, args...);
    // A negative count (an encoding error) and an empty result both give an empty string.
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, format, args...);
#pragma GCC diagnostic pop
    return out;
}

}  // namespace tessor::ftp
