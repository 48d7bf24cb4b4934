// Line lists: text files of lines written with CR LF after every line and read
// splitting at CR LF, CR or LF. Bytes are never converted.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tessor {

using TLineList = std::vector<std::string>;

TLineList SplitLines(std::string_view text);
std::string JoinLines(const TLineList& lines);          // every line + CR LF

// The whole file as bytes; throws std::runtime_error with a readable message
// when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Throws std::runtime_error with a readable message when the file cannot be read.
TLineList LoadLineList(const std::string& path);
// Writes the whole file (replacing it); throws std::runtime_error on failure.
void SaveLineList(const std::string& path, const TLineList& lines);

}  // namespace tessor
