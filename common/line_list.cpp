/*
 * Converts between raw file bytes and line lists. SplitLines cuts text at CR LF, CR or LF, and
 * JoinLines writes CR LF after every line. The file helpers read or wholly replace a file in
 * binary mode and turn open and I/O failures into std::runtime_error. LoadLineList is
 * ReadFileBytes followed by SplitLines.
 */
#include "common/line_list.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tessor {

TLineList SplitLines(std::string_view text) {
    TLineList lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF is one terminator; a lone CR or a lone LF is one as well.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // A final terminator adds no empty line, so lines without CR or LF come back unchanged after
    // JoinLines and then SplitLines.
    if (start < text.size()) lines.emplace_back(text.substr(start));   // last line without terminator
    return lines;
}

std::string JoinLines(const TLineList& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string ReadFileBytes(const std::string& path) {
    // errno is cleared so that a stale value is not reported when the stream fails without setting
    // it.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot open file \"" + path + "\". " +
                                 (errno ? std::strerror(errno) : "Unknown error"));
    }
    std::string content;
    char chunk[65536];
    // The gcount test keeps the last partial chunk, for which read itself reports failure.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        content.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) throw std::runtime_error("Cannot read file \"" + path + "\"");
    return content;
}

TLineList LoadLineList(const std::string& path) { return SplitLines(ReadFileBytes(path)); }

void SaveLineList(const std::string& path, const TLineList& lines) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("Cannot create file \"" + path + "\". " +
                                 (errno ? std::strerror(errno) : "Unknown error"));
    }
    const std::string text = JoinLines(lines);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Checked after close so that a failed flush is reported as well.
    if (!out) throw std::runtime_error("Cannot write file \"" + path + "\"");
}

}  // namespace tessor
