// tessorftpctl: the command-line twin of the configurator for servers
// without a desktop. Run from the installation's bin folder; exit code 0 on
// success, 1 on failure, 2 on a command line it does not understand.
#include <iostream>
#include <string>
#include <vector>

#include "common/install_paths.h"
#include "ctl/ctl_error.h"
#include "ctl/service_commands.h"
#include "ctl/user_commands.h"

namespace {

using namespace tessor;
using namespace tessor::ctl;

using THandler = int (*)(const TInstallPaths&, const std::vector<std::string>&);

struct TCommand {
    const char* Name;
    THandler Handler;
};

// Commands are matched by exact name, in table order. Each handler gets the install paths and the
// words after the command name.
constexpr TCommand kCommands[] = {
    {"status", CmdStatus},
    {"start", CmdStart},
    {"stop", CmdStop},
    {"reload", CmdReload},
    {"connections", CmdConnections},
    {"kick", CmdKick},
    {"control", CmdControl},
    {"user", CmdUser},
};

// The usage text is printed on stdout for help and on stderr after every usage error.
constexpr char kUsage[] =
    "usage: tessorftpctl COMMAND\n"
    "  status                      print the service state\n"
    "  start | stop                start or stop the service and wait until it has\n"
    "  reload                      make the running service reload the accounts (code 135)\n"
    "  connections                 list the connected users: USER ADDRESS per line (code 136)\n"
    "  kick LINE                   close every connection matching a line of connections (code 137)\n"
    "  control CODE                send a user-defined control code (128..255)\n"
    "  user list                   print LOGIN<TAB>FOLDER of every account\n"
    "  user add LOGIN [--folder F] [--no-password]\n"
    "                              add an account; the password is read from standard input\n"
    "  user passwd LOGIN           set a new password read from standard input\n"
    "  user del LOGIN              remove the account (its home folder stays)\n"
    "The service manager database is $TESSORFTP_SCM_DIR (default /var/lib/tessorftp-scm).\n";

// Throws TUsageError for an empty or unknown command, which main turns into exit code 2.
int Run(const std::vector<std::string>& words) {
    if (words.empty()) throw TUsageError("no command given");
    if (words.front() == "help" || words.front() == "--help" || words.front() == "-h") {
        std::cout << kUsage;
        return 0;
    }
    for (const TCommand& command : kCommands) {
        if (words.front() != command.Name) continue;
        // The paths are built only once a command has matched, so help and unknown commands never
        // need ProgramFolder.
        const TInstallPaths paths(ProgramFolder());
        // Example: "user add anna" calls CmdUser with {"add","anna"}.
        return command.Handler(paths, std::vector<std::string>(words.begin() + 1, words.end()));
    }
    throw TUsageError("unknown command \"" + words.front() + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // argv + 1 skips the program's own name, so no arguments gives an empty list and Run
        // reports that no command was given.
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const TUsageError& e) {
        std::cerr << "tessorftpctl: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tessorftpctl: " << e.what() << '\n';
        return 1;
    }
}
