// A temporary folder for one test, removed with everything in it afterwards,
// and a scoped TESSORFTP_SCM_DIR pointing into it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tessor::platform::test {

// Owns a fresh folder made from a mkdtemp pattern. Copies are deleted so that only one object ever
// removes the folder.
class TTempDir {
public:
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessor-pt-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place. On failure path_ stays empty, and the destructor
        // then removes nothing.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TTempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class TScopedScmDir {
public:
    explicit TScopedScmDir(const std::string& dir) { ::setenv("TESSORFTP_SCM_DIR", dir.c_str(), 1); }
    // Unsets rather than restores, so any earlier value of the variable is lost.
    ~TScopedScmDir() { ::unsetenv("TESSORFTP_SCM_DIR"); }
};

// A missing or unreadable file gives an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tessor::platform::test
