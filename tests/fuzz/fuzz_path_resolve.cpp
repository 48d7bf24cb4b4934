// Path resolution as a session does it, one CWD after another: the input is
// split at line feeds into client paths, each resolved against the directory
// the previous one left. A relative path never leads above "/", and no result
// grows beyond what it was built from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ftp/path_resolve.h"
#include "ftp/server.h"

using namespace tessor::ftp;

namespace {

bool HasDotDotSegment(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto mode = static_cast<TFTPPathProcessing>(data[0] % 3);   // all but custom
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string current = "/";
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string sent = input.substr(start, end - start);
        start = end + 1;

        const std::string unified = UnifySeparators(sent, mode);
        if (unified.size() != sent.size()) std::abort();
        const std::string resolved = NormalizeJoin(current, unified);
        if (resolved.size() > current.size() + unified.size() + 1) std::abort();
        StripTrailingSeparator(resolved, mode);
        if (CollapseDoubledSeparators(resolved).size() > resolved.size()) std::abort();
        if (!unified.empty() && unified.front() == '/') {
            if (resolved != unified) std::abort();   // absolute paths go on as sent
            continue;   // and are canonicalised where they meet the disk
        }
        if (resolved.empty() || resolved.front() != '/') std::abort();
        if (HasDotDotSegment(resolved)) std::abort();
        current = resolved;
    }
    return 0;
}
