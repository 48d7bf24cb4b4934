// The password digest stored in "pas.ini": 40 upper-case hex digits from a
// fixed chain of MD5 and SHA-1 steps. Identical in every program.
#pragma once
#include <string>
#include <string_view>

namespace tessor {

inline constexpr char kNoPassword[] = "NO_PASSWORD";

std::string PasswordDigest(std::string_view password);

}  // namespace tessor
