#include "common/install_paths.h"

#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tessor {

std::string ProgramFolder() {
    // The link target can be longer than any fixed guess: grow until it fits.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) throw std::runtime_error("cannot read the program path from /proc/self/exe");
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(n));
            return path.substr(0, path.rfind('/') + 1);
        }
        if (buffer.size() >= (1u << 20)) throw std::runtime_error("program path is too long");
        buffer.resize(buffer.size() * 2);
    }
}

TInstallPaths::TInstallPaths(std::string programFolder) : RootFolder(std::move(programFolder)) {
    if (RootFolder.empty() || RootFolder.back() != '/') RootFolder += '/';
}

// The ".." steps stay in the text; the operating system resolves them.
std::string TInstallPaths::Etc(const std::string& name) const { return RootFolder + "../etc/" + name; }
std::string TInstallPaths::Home() const { return RootFolder + "../home/"; }
std::string TInstallPaths::Tmp() const { return RootFolder + "../tmp/"; }
std::string TInstallPaths::Help() const { return RootFolder + "../help/"; }

}  // namespace tessor
