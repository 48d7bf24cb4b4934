/*
 * Implements the user subcommands, which edit the account lists under etc. CmdUser takes off the
 * subcommand word and passes the remaining words to List, Add, Passwd or Delete. Each editing
 * command loads all the lists, changes them through the account_edit helpers and saves them back
 * as a whole; load and save failures become TCtlError. Add and Passwd ask for a password only
 * after their login and account checks have passed, and Add creates the home folder only after the
 * save.
 */
#include "ctl/user_commands.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "common/account_files.h"
#include "common/password_digest.h"
#include "ctl/account_edit.h"
#include "ctl/ctl_error.h"
#include "ctl/password_input.h"

namespace tessor::ctl {

namespace {

using TArgs = std::vector<std::string>;

// Passes Etc("") as the directory holding the account files.
TAccountLists Load(const TInstallPaths& paths) {
    try {
        return LoadAccountLists(paths.Etc(""));
    } catch (const std::exception& e) {
        throw TCtlError(e.what());
    }
}

void Save(const TInstallPaths& paths, const TAccountLists& lists) {
    try {
        SaveAccountLists(paths.Etc(""), lists);
    } catch (const std::exception& e) {
        throw TCtlError(e.what());
    }
}

// Accepts exactly one word and checks it as a login; the returned reference points into args.
const std::string& OneLogin(const TArgs& args, const char* command) {
    if (args.size() != 1) throw TUsageError(std::string("user ") + command + " takes exactly one LOGIN");
    RequireUsableLogin(args.front());
    return args.front();
}

// Creates the one folder under home (not its parents), as the configurator
// offers to; a failure is only reported, the account is saved regardless.
void CreateHomeFolder(const TInstallPaths& paths, const std::string& folder) {
    if (folder.empty()) return;   // the whole home folder: it exists
    // The folder is appended to Home() as text, with no separator added between them.
    const std::filesystem::path home = paths.Home() + folder;
    std::error_code ec;
    if (std::filesystem::is_directory(home, ec)) return;
    // Both a false return and an error lead to the note; the error text is added only when ec is
    // set.
    if (!std::filesystem::create_directory(home, ec) || ec)
        std::cerr << "tessorftpctl: note: the folder " << home.string() << " was not created"
                  << (ec ? ": " + ec.message() : std::string()) << '\n';
}

// Users and Folders are read as parallel lists; a user without a matching folder entry prints an
// empty folder.
int List(const TInstallPaths& paths, const TArgs& args) {
    if (!args.empty()) throw TUsageError("user list takes no arguments");
    const TAccountLists lists = Load(paths);
    for (size_t i = 0; i < lists.Users.size(); ++i)
        std::cout << lists.Users[i] << '\t' << (i < lists.Folders.size() ? lists.Folders[i] : std::string()) << '\n';
    return 0;
}

int Add(const TInstallPaths& paths, const TArgs& args) {
    std::optional<std::string> login, folder;
    bool noPassword = false;
    // Options and the login may come in any order. "--folder NAME" and "--folder=NAME" both set
    // the folder, and the later one wins; for example, "--folder=ftp/in" gives "ftp/in".
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--no-password") {
            noPassword = true;
        } else if (arg == "--folder") {
            if (i + 1 >= args.size()) throw TUsageError("--folder needs a folder name");
            folder = args[++i];
        } else if (arg.starts_with("--folder=")) {
            folder = arg.substr(9);
        } else if (arg.starts_with("--")) {
            throw TUsageError("unknown option \"" + arg + "\"");
        } else if (login) {
            throw TUsageError("user add takes one LOGIN, not \"" + arg + "\" as well");
        } else {
            login = arg;
        }
    }
    if (!login) throw TUsageError("user add needs a LOGIN");
    RequireUsableLogin(*login);
    // Without --folder, the home folder is the login itself, so "add bob" gets home/bob.
    const std::string home = folder.value_or(*login);
    RequireUsableFolder(home);
    TAccountLists lists = Load(paths);
    // Check before asking for a password the user would then type in vain.
    AddAccount(lists, *login, home, kNoPassword);
    // The code takes the new account's digest to be the last entry of Passwords and replaces the
    // kNoPassword value there.
    if (!noPassword) lists.Passwords.back() = PasswordDigest(ReadNewPassword());
    // The save comes before the folder is created, so a folder failure never loses the account.
    Save(paths, lists);
    CreateHomeFolder(paths, home);
    std::cout << "added " << *login << " (folder home/" << home << ")"
              << (noPassword ? ", no password: it cannot log in until one is set" : "") << '\n';
    return 0;
}

int Passwd(const TInstallPaths& paths, const TArgs& args) {
    const std::string& login = OneLogin(args, "passwd");
    TAccountLists lists = Load(paths);
    // The lists are checked before a password is asked for; Add and Delete don't make this call.
    RequireConsistent(lists);
    if (CountAccounts(lists, login) == 0) throw TCtlError("no account \"" + login + "\"");
    SetAccountDigest(lists, login, PasswordDigest(ReadNewPassword()));
    Save(paths, lists);
    std::cout << "password of " << login << " changed\n";
    return 0;
}

int Delete(const TInstallPaths& paths, const TArgs& args) {
    const std::string& login = OneLogin(args, "del");
    TAccountLists lists = Load(paths);
    // RemoveAccount returns how many accounts had this login; all of them go in one call, and the
    // message gives the count when it is more than one.
    const size_t removed = RemoveAccount(lists, login);
    if (removed == 0) throw TCtlError("no account \"" + login + "\"");
    Save(paths, lists);
    std::cout << "removed " << login << (removed > 1 ? " (" + std::to_string(removed) + " accounts)" : "")
              << "; its home folder stays\n";
    return 0;
}

}  // namespace

int CmdUser(const TInstallPaths& paths, const std::vector<std::string>& args) {
    if (args.empty()) throw TUsageError("user needs list, add, passwd or del");
    // rest drops the subcommand word, so each handler sees only its own arguments.
    const TArgs rest(args.begin() + 1, args.end());
    const std::string& what = args.front();
    if (what == "list") return List(paths, rest);
    if (what == "add") return Add(paths, rest);
    if (what == "passwd") return Passwd(paths, rest);
    if (what == "del") return Delete(paths, rest);
    throw TUsageError("unknown user command \"" + what + "\"");
}

}  // namespace tessor::ctl
