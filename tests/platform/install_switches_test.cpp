/*
 * Tests ParseInstallSwitches on argument vectors built like main's argv, with the program name
 * first. A switch counts only as install, uninstall or silent behind a single "/" or "-", matched
 * whole in any letter case. Other arguments are ignored, and the switches combine freely.
 */
#include "platform/install_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessor::platform {
namespace {

// One row holds the arguments after the program name and the three flags expected from them.
struct TCase {
    std::vector<std::string> Args;
    bool Install, Uninstall, Silent;
};

TEST(InstallSwitches, WordsInAnyCaseWithSlashOrDash) {
    const TCase cases[] = {
        {{}, false, false, false},
        {{"/install"}, true, false, false},
        {{"/INSTALL"}, true, false, false},
        {{"-Install"}, true, false, false},
        {{"-INSTALL", "-silent"}, true, false, true},
        {{"/iNsTaLl", "/SILENT"}, true, false, true},
        {{"/uninstall"}, false, true, false},
        {{"-UNINSTALL", "/Silent"}, false, true, true},
        {{"/silent"}, false, false, true},
        {{"install"}, false, false, false},          // no "/" or "-"
        {{"--install"}, false, false, false},
        {{"/install2"}, false, false, false},
        {{"/instal"}, false, false, false},
        {{"/"}, false, false, false},
        {{"-"}, false, false, false},
        {{""}, false, false, false},
        {{"/port", "/install"}, true, false, false},  // other words are left alone
        {{"/install", "/uninstall"}, true, true, false},
    };
    for (const auto& c : cases) {
        // argv[0] holds the program name, which the parser must skip. The c_str pointers stay
        // valid while c.Args lives.
        std::vector<const char*> argv{"TessorFTPService"};
        std::string trace;
        for (const auto& arg : c.Args) {
            argv.push_back(arg.c_str());
            trace += arg + " ";
        }
        SCOPED_TRACE(trace);
        // The parser is handed an argc and argv exactly as main would receive them.
        const auto s = ParseInstallSwitches(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(s.Install, c.Install);
        EXPECT_EQ(s.Uninstall, c.Uninstall);
        EXPECT_EQ(s.Silent, c.Silent);
    }
}

}  // namespace
}  // namespace tessor::platform
