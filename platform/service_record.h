// The text form of a service registration record, as pure code:
//   name=TessorFTP
//   display_name=TESSOR FTP Daemon
//   start_type=manual
//   program=/opt/tessorftp/bin/TessorFTPService
// Lines starting with "#" and empty lines are skipped, unknown keys ignored.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/service_manager.h"

namespace tessor::platform {

// Largest record file read back; anything larger is not a record of ours.
inline constexpr size_t kMaxRecordSize = 16 * 1024;

// A name usable as a file name in the database: 1..64 of [A-Za-z0-9_.-], not
// starting with ".".
bool IsValidServiceName(std::string_view name);

// nullopt when a field cannot be stored (invalid name, a relative program
// path, a control character in a value).
std::optional<std::string> FormatServiceRecord(const TServiceRecord& record);
// nullopt when the text is not a valid record.
std::optional<TServiceRecord> ParseServiceRecord(std::string_view text);

}  // namespace tessor::platform
