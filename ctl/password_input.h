// Reading a new password from standard input. On a terminal the password is
// asked for on standard error with echo turned off, twice to catch a typo;
// otherwise the first line of standard input is the password (a trailing CR
// is dropped). Throws TCtlError when nothing usable comes.
#pragma once
#include <string>

namespace tessor::ctl {

// Longest password accepted, in bytes.
inline constexpr size_t kMaxPasswordLength = 1024;

std::string ReadNewPassword();

}  // namespace tessor::ctl
