// Feeds arbitrary bytes to the Telnet line reader: lines stay bounded, never
// hold a line feed, Telnet answers stay proportional to the input, and a taken
// line leaves the reader clean.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ftp/line_reader.h"

using tessor::ftp::TTelnetLineReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TTelnetLineReader reader;
    std::string answer;
    for (size_t i = 0; i < size; ++i) {
        const size_t before = answer.size();
        const bool complete = reader.Feed(data[i], answer);
        if (answer.size() - before > 4) std::abort();   // one answer per byte at most
        if (!complete) continue;
        const bool tooLong = reader.LineTooLong();
        const std::string line = reader.TakeLine();
        if (line.size() > TTelnetLineReader::kMaxLineLength) std::abort();
        // Only more bytes than the bound make a line too long (an erase may
        // shorten it again afterwards; it is still refused as a whole).
        if (tooLong && size <= TTelnetLineReader::kMaxLineLength) std::abort();
        if (line.find('\n') != std::string::npos) std::abort();
        if (reader.InMidLine() || reader.LineTooLong()) std::abort();
    }
    return 0;
}
