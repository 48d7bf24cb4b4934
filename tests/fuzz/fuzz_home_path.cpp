// The door from a virtual path to the disk. Input: home folder name, a line
// feed, then the virtual path. A mapped path must lie in the user's home
// folder: it starts with the home base and the home name, and no segment below
// the home base is "." or "..".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/home_path.h"

using namespace tessor::service;

namespace {

bool IsStep(std::string_view segment) { return segment == "." || segment == ".."; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string_view home = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const std::string_view path = split == std::string_view::npos ? input : input.substr(split + 1);

    const std::string root = "/srv/tessor/bin/";
    const std::string base = "/srv/tessor/bin/../home";
    const TMappedPath mapped = MapToHomePath(root, home, path);
    if (mapped.Refused()) {
        if (!mapped.DiskPath.empty()) std::abort();
        return 0;
    }
    const std::string& disk = mapped.DiskPath;
    if (mapped.HomeBaseLength != base.size() || disk.compare(0, base.size(), base) != 0) std::abort();

    const std::string homeName = CanonicalHomeDir(home);
    std::string homePrefix = base;
    if (!homeName.empty()) homePrefix += "/" + homeName;
    if (disk.compare(0, homePrefix.size(), homePrefix) != 0) std::abort();
    if (disk.size() > homePrefix.size() && disk[homePrefix.size()] != '/') std::abort();
    if (mapped.IsHomeFolder != (disk.size() <= homePrefix.size() + 1)) std::abort();

    // Every segment below the base, home name included, is a plain name.
    std::string_view below(disk);
    below.remove_prefix(base.size());
    size_t start = 0;
    while (start < below.size()) {
        size_t end = below.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = below.size();
        if (IsStep(below.substr(start, end - start))) std::abort();
        if (below.substr(start, end - start).find('\0') != std::string_view::npos) std::abort();
        start = end + 1;
    }
    return 0;
}
