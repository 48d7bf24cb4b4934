/*
 * Scans command-line arguments for the switches INSTALL, UNINSTALL and SILENT, ignoring case and
 * any other argument.
 */
#include "platform/install_switches.h"

#include <cctype>
#include <string_view>

namespace tessor::platform {

namespace {

// Only text is uppercased, so word must be given in capitals.
bool EqualsNoCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

}  // namespace

TInstallSwitches ParseInstallSwitches(int argc, const char* const* argv) {
    TInstallSwitches switches;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        std::string_view arg = argv[i];
        // A lone "/" or "-" is skipped, and "--install" keeps one dash after the prefix and
        // matches nothing.
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) continue;
        arg.remove_prefix(1);
        if (EqualsNoCase(arg, "INSTALL")) switches.Install = true;
        else if (EqualsNoCase(arg, "UNINSTALL")) switches.Uninstall = true;
        else if (EqualsNoCase(arg, "SILENT")) switches.Silent = true;
    }
    return switches;
}

}  // namespace tessor::platform
