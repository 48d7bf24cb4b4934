// CRC-32 and MD5 over streams, and the name parsing of the checksum commands.
#include "ftp/checksum.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/md5.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/stream.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Files are read in pieces of this size; the stream may hand back fewer bytes.
constexpr size_t kChunk = 64 * 1024;

// Reads up to `count` bytes from the stream's current position into `sink`,
// stopping early when the stream ends.
template <typename Sink>
void ReadBytes(TStream& stream, int64_t count, Sink&& sink) {
    std::vector<char> buffer(kChunk);
    while (count > 0) {
        size_t want = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(kChunk)));
        size_t got = stream.Read(buffer.data(), want);
        if (got == 0) break;
        sink(buffer.data(), got);
        count -= static_cast<int64_t>(got);
    }
}

// A number of the range: an integer, or 0 when missing, malformed or negative
// (a position before the start of a file means nothing).
int64_t RangeNumber(const std::string& word) {
    auto value = ParseInt(word);
    return value && *value > 0 ? *value : 0;
}

// Removes and returns the text before the next double quote (all of `s` when
// there is none), together with that quote.
std::string FetchToQuote(std::string& s) { return Fetch(s, '"'); }

// Drops `s` up to and including its first double quote; all of it without one.
void DropThroughQuote(std::string& s) {
    size_t q = s.find('"');
    s.erase(0, q == std::string::npos ? s.size() : q + 1);
}

}  // namespace

void TCrc32::Update(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = crc_;
    for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    crc_ = c;
}

uint32_t Crc32(std::string_view data) {
    TCrc32 crc;
    crc.Update(data.data(), data.size());
    return crc.Value();
}

std::string CrcHex(uint32_t crc) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, crc >>= 4) out[static_cast<size_t>(i)] = kDigits[crc & 0xFu];
    return out;
}

std::string CrcOfRange(TStream& stream, int64_t start, int64_t finish) {
    start = std::max<int64_t>(start, 0);
    int64_t count = finish != 0 ? finish - start : stream.Size() - start;
    TCrc32 crc;
    if (count > 0) {
        stream.Seek(start);
        ReadBytes(stream, count, [&](const char* p, size_t n) { crc.Update(p, n); });
    }
    return CrcHex(crc.Value());
}

std::string Md5OfRange(TStream& stream, int64_t start, int64_t finish) {
    start = std::max<int64_t>(start, 0);
    int64_t size = stream.Size();
    int64_t end = (finish == 0 || finish >= size) ? size : finish;
    TMD5 md5;
    if (end > start) {
        stream.Seek(start);
        ReadBytes(stream, end - start, [&](const char* p, size_t n) { md5.Update(p, n); });
    }
    auto digest = md5.Final();
    return HexUpper(digest.data(), digest.size());
}

std::string FileMd5(TFTPServerContext& session, const std::string& path) {
    const auto& events = session.Server().Events;
    std::string sum;
    if (events.OnMD5Cache) {
        events.OnMD5Cache(session, path, sum);
        if (!sum.empty()) return sum;
    }
    std::unique_ptr<TStream> stream;
    if (events.OnCRCFile) events.OnCRCFile(session, path, stream);
    if (!stream) return {};
    sum = Md5OfRange(*stream, 0, 0);
    stream.reset();   // the file is let go before anyone is told the result
    if (events.OnMD5Verify) events.OnMD5Verify(session, path, sum);
    return sum;
}

TChecksumRange ParseNameAndRange(std::string params) {
    TChecksumRange r;
    if (params.find('"') == std::string::npos) {
        r.Name = Fetch(params, ' ');
    } else {
        DropThroughQuote(params);
        r.Name = FetchToQuote(params);
    }
    params = Trim(params);
    r.Start = RangeNumber(Fetch(params, ' '));
    params = Trim(params);
    r.Finish = RangeNumber(Fetch(params, ' '));
    return r;
}

std::vector<std::string> SplitNameList(std::string text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        size_t comma = std::min(text.find(','), text.size());
        size_t quote = text.find('"');
        std::string item;
        if (quote != std::string::npos && quote <= comma) {
            text.erase(0, quote + 1);
            item = '"' + FetchToQuote(text) + '"';
        } else {
            item = Fetch(text, ',');
            item.erase(0, std::min(item.find_first_not_of(' '), item.size()));
        }
        if (!item.empty()) items.push_back(std::move(item));
    }
    return items;
}

std::string StripQuotes(const std::string& item) {
    if (item.empty() || item[0] != '"') return item;
    std::string rest = item.substr(1);
    return FetchToQuote(rest);
}

bool ParseCombine(std::string params, std::string& target, std::vector<std::string>& parts) {
    parts.clear();
    if (params.find('"') == std::string::npos) return false;
    DropThroughQuote(params);
    target = FetchToQuote(params);
    std::string rest = Trim(params);
    while (!rest.empty()) {
        DropThroughQuote(rest);
        parts.push_back(FetchToQuote(rest));
    }
    return true;
}

}  // namespace tessor::ftp
