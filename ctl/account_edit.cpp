/*
 * Edits the three parallel account lists in place while keeping their lengths equal. Each change
 * checks RequireConsistent first and throws TCtlError before touching anything, so a refused
 * change leaves the lists as they were. Lookups compare logins exactly, byte for byte, and set and
 * remove act on every duplicate of a login.
 */
#include "ctl/account_edit.h"

#include "ctl/ctl_error.h"

namespace tessor::ctl {

namespace {

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

void RequireConsistent(const TAccountLists& lists) {
    // Example of a refusal: 3 users, 3 folders and 2 passwords gives a message naming all three
    // counts.
    if (lists.Users.size() == lists.Folders.size() && lists.Users.size() == lists.Passwords.size()) return;
    throw TCtlError("the account files disagree (" + std::to_string(lists.Users.size()) + " users, " +
                    std::to_string(lists.Folders.size()) + " folders, " + std::to_string(lists.Passwords.size()) +
                    " passwords); fix them by hand first");
}

void RequireUsableLogin(const std::string& login) {
    if (login.empty()) throw TCtlError("the login is empty");
    if (HasLineBreak(login)) throw TCtlError("the login must not contain CR or LF");
}

void RequireUsableFolder(const std::string& folder) {
    if (HasLineBreak(folder)) throw TCtlError("the folder must not contain CR or LF");
}

size_t CountAccounts(const TAccountLists& lists, const std::string& login) {
    size_t count = 0;
    for (const std::string& user : lists.Users) count += user == login ? 1 : 0;
    return count;
}

void AddAccount(TAccountLists& lists, const std::string& login, const std::string& folder,
                const std::string& digest) {
    RequireConsistent(lists);
    RequireUsableLogin(login);
    RequireUsableFolder(folder);
    // The login is only refused as a duplicate after the line-break checks, so an unusable login
    // gets its own error first.
    if (CountAccounts(lists, login) != 0) throw TCtlError("the account \"" + login + "\" exists already");
    lists.Users.push_back(login);
    lists.Folders.push_back(folder);
    lists.Passwords.push_back(digest);
}

size_t SetAccountDigest(TAccountLists& lists, const std::string& login, const std::string& digest) {
    RequireConsistent(lists);
    size_t changed = 0;
    for (size_t i = 0; i < lists.Users.size(); ++i) {
        if (lists.Users[i] != login) continue;
        // Indexing Passwords by a Users position is in range only because RequireConsistent has
        // just checked that the lengths are equal.
        lists.Passwords[i] = digest;
        ++changed;
    }
    return changed;
}

size_t RemoveAccount(TAccountLists& lists, const std::string& login) {
    RequireConsistent(lists);
    size_t removed = 0;
    // The loop walks backwards so that erasing index i shifts only entries already visited.
    // Example: with logins a,b,a, removing "a" erases index 2, then index 0, and returns 2.
    for (size_t i = lists.Users.size(); i-- > 0;) {
        if (lists.Users[i] != login) continue;
        const auto at = static_cast<std::ptrdiff_t>(i);
        lists.Users.erase(lists.Users.begin() + at);
        lists.Folders.erase(lists.Folders.begin() + at);
        lists.Passwords.erase(lists.Passwords.begin() + at);
        ++removed;
    }
    return removed;
}

}  // namespace tessor::ctl
