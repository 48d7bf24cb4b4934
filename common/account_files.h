// The three parallel account files: line i of users.ini, folders.ini and
// pas.ini is one account. Loaded and saved together, in that order.
#pragma once
#include <string>

#include "common/line_list.h"

namespace tessor {

struct TAccountLists {
    TLineList Users, Folders, Passwords;
};

// Saves users.ini, folders.ini, pas.ini (in that order) into the etc folder.
// Throws std::runtime_error on the first failure.
void SaveAccountLists(const std::string& etcFolder, const TAccountLists& lists);
// Loads the three files; throws std::runtime_error naming the file that failed.
TAccountLists LoadAccountLists(const std::string& etcFolder);

}  // namespace tessor
