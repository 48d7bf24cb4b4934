// Installation paths, formed from the folder of the running program
// (/proc/self/exe), never from the current directory.
#pragma once
#include <string>

namespace tessor {

// Folder of the running program's file, with a trailing "/".
std::string ProgramFolder();

// Paths of the installed tree, given the program folder (with trailing "/").
struct TInstallPaths {
    explicit TInstallPaths(std::string programFolder);
    std::string RootFolder;                 // the program folder, trailing "/"
    std::string Etc(const std::string& name) const;    // RootFolder + "../etc/" + name
    std::string Home() const;               // RootFolder + "../home/"
    std::string Tmp() const;                // RootFolder + "../tmp/"
    std::string Help() const;               // RootFolder + "../help/"
};

}  // namespace tessor
