// Changes to the three parallel account lists (users, folders, digests),
// made the way the configurator makes them: line i of each list is one
// account and every change touches all three together. Throws TCtlError.
#pragma once
#include <cstddef>
#include <string>

#include "common/account_files.h"

namespace tessor::ctl {

// The lists must have the same length before anything is changed.
void RequireConsistent(const TAccountLists& lists);
// A login must be non-empty and, like a folder, free of CR and LF, which
// would split it across lines of the files.
void RequireUsableLogin(const std::string& login);
void RequireUsableFolder(const std::string& folder);

// How many accounts have this login.
size_t CountAccounts(const TAccountLists& lists, const std::string& login);
// Appends an account; refuses a login that is there already.
void AddAccount(TAccountLists& lists, const std::string& login, const std::string& folder,
                const std::string& digest);
// Sets the digest of every account with this login; returns how many.
size_t SetAccountDigest(TAccountLists& lists, const std::string& login, const std::string& digest);
// Removes every account with this login; returns how many.
size_t RemoveAccount(TAccountLists& lists, const std::string& login);

}  // namespace tessor::ctl
