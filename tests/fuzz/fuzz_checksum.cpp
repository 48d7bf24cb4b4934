// The checksum commands' argument parsing and range arithmetic: names and
// numbers from arbitrary text, and CRC / MD5 over a small in-memory file with
// any start and finish a client can send.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ftp/checksum.h"
#include "ftp/memory_stream.h"

using namespace tessor::ftp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const TChecksumRange range = ParseNameAndRange(text);
    if (range.Start < 0 || range.Finish < 0) std::abort();
    if (range.Name.size() > text.size()) std::abort();

    for (const auto& item : SplitNameList(text)) {
        if (item.empty()) std::abort();
        if (StripQuotes(item).size() > item.size()) std::abort();
    }
    std::string target;
    std::vector<std::string> parts;
    if (ParseCombine(text, target, parts) && parts.size() > text.size()) std::abort();

    static const std::string kFile = "0123456789abcdefghijklmnopqrstuvwxyz";
    testing::TMemoryStream stream(kFile);
    const std::string crc = CrcOfRange(stream, range.Start, range.Finish);
    if (crc.size() != 8) std::abort();
    const std::string md5 = Md5OfRange(stream, range.Start, range.Finish);
    if (md5.size() != 32) std::abort();
    return 0;
}
