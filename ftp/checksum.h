// Checksums a client can ask for instead of downloading a file (CRC-32 and
// MD5 over a stream or a byte range of it) and the name parsing the checksum
// commands share. Pure code apart from FileMd5, which asks the session's hooks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessor::ftp {

class TStream;
class TFTPServerContext;

// CRC-32 with the reflected polynomial 0xEDB88320, initial value all ones and
// the result complemented (the common "CRC-32" of zip files), table-driven.
class TCrc32 {
public:
    void Update(const void* data, size_t size);
    uint32_t Value() const { return ~crc_; }
private:
    uint32_t crc_ = 0xFFFFFFFFu;
};

uint32_t Crc32(std::string_view data);
std::string CrcHex(uint32_t crc);   // eight upper-case hexadecimal digits

// CRC-32 of `finish - start` bytes from `start` (finish 0: up to the end),
// fewer when the stream ends first; a count of 0 or less gives "00000000".
std::string CrcOfRange(TStream& stream, int64_t start, int64_t finish);
// MD5 of the bytes from `start` up to `finish`, or up to the end when finish
// is 0 or not below the stream's size; 32 upper-case hexadecimal digits.
std::string Md5OfRange(TStream& stream, int64_t start, int64_t finish);

// The MD5 of a file through the session's hooks: OnMD5Cache first, else the
// stream of OnCRCFile (released here), then OnMD5Verify. Empty: no stream.
std::string FileMd5(TFTPServerContext& session, const std::string& path);

// Name and range of XCRC / XMD5: `name [start [finish]]`, the name possibly in
// double quotes. A missing, malformed or negative number counts as 0.
struct TChecksumRange {
    std::string Name;
    int64_t Start = 0;
    int64_t Finish = 0;
};
TChecksumRange ParseNameAndRange(std::string params);

// The comma-separated name list of MMD5; quoted items keep their quotes.
std::vector<std::string> SplitNameList(std::string text);
// A leading quoted name without its quotes; any other item unchanged.
std::string StripQuotes(const std::string& item);

// COMB: `"target" "part" "part" ...`. False when the text has no double quote.
// The names come back as sent (not yet resolved); a part may be empty.
bool ParseCombine(std::string params, std::string& target, std::vector<std::string>& parts);

}  // namespace tessor::ftp
