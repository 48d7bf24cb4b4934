// The event log "log.txt": one line per event, appended under one
// process-wide lock, the file opened and closed for every line. Never throws.
#pragma once
#include <string>
#include <string_view>

namespace tessor::service {

// Where WriteLog appends (RootFolder + "../etc/log.txt"); set once at start.
void SetLogPath(std::string path);

// The text with every CR and LF replaced by '?': a client can put a lone CR
// into a name, and it must not break a log line or a message.txt entry.
std::string OneLine(std::string_view text);

// Appends "dd.mm.yyyy hh:mm:ss", three blanks, the message (through OneLine),
// CR LF. Any failure is ignored and the line is lost.
void WriteLog(std::string_view message);

// The message of the exception being handled (inside a catch block), or "".
std::string ExceptionText();

// Writes "exception:  " followed by ExceptionText().
void WriteExceptionLog();

}  // namespace tessor::service
