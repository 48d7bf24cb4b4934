/*
 * Builds the paths of users.ini, folders.ini and pas.ini in one etc folder and loads or saves them
 * one after another, so a throw stops the files after it.
 */
#include "common/account_files.h"

namespace tessor {
namespace {

std::string InFolder(const std::string& etcFolder, const char* name) {
    // A separator is added only when missing: "etc" and "etc/" both give "etc/users.ini", and an
    // empty folder gives the bare name.
    if (!etcFolder.empty() && etcFolder.back() != '/') return etcFolder + "/" + name;
    return etcFolder + name;
}

}  // namespace

void SaveAccountLists(const std::string& etcFolder, const TAccountLists& lists) {
    SaveLineList(InFolder(etcFolder, "users.ini"), lists.Users);
    SaveLineList(InFolder(etcFolder, "folders.ini"), lists.Folders);
    SaveLineList(InFolder(etcFolder, "pas.ini"), lists.Passwords);
}

TAccountLists LoadAccountLists(const std::string& etcFolder) {
    TAccountLists lists;
    lists.Users = LoadLineList(InFolder(etcFolder, "users.ini"));
    lists.Folders = LoadLineList(InFolder(etcFolder, "folders.ini"));
    lists.Passwords = LoadLineList(InFolder(etcFolder, "pas.ini"));
    return lists;
}

}  // namespace tessor
