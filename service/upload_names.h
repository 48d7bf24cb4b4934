// Names of upload temporary files: eight random numbers 0..65535 in decimal,
// joined without separators. One generator for the whole process, seeded once
// from the clock, shared by every connection thread under a lock.
#pragma once
#include <string>

namespace tessor::service {

// The next temporary name (8 to 40 digits, no extension). Thread-safe.
std::string NextUploadName();

}  // namespace tessor::service
