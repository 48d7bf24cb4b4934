// The folder tree a long or name listing is built from: one node per folder
// entry, each holding the entries listed in it, sorted in listing order.
// Built anew for each rendering; it only points into the listing's entries.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ftp/list_output.h"
#include "ftp/list_time.h"

namespace tessor::ftp::listing {

// Case-insensitive (ASCII) hashing and equality for the duplicate check.
struct TNoCaseHash {
    size_t operator()(std::string_view s) const noexcept;
};
struct TNoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// One listed entry of a node: its path, and its name part (NUL-terminated,
// being the tail of the entry's name) for sorting.
struct TListedName {
    std::string_view Path;
    const char* Name;
    const TFTPListOutputItem* Entry;
};

struct TDirEntry {
    std::string_view Path;                          // "" for the root node
    const TFTPListOutputItem* Entry = nullptr;      // the folder's own entry; none for the root
    std::vector<TListedName> Names;
    std::vector<std::unique_ptr<TDirEntry>> Folders;
    std::unordered_set<std::string_view, TNoCaseHash, TNoCaseEqual> Seen;   // paths in Names
};

// Places an entry in the node whose folder is its parent; false when there is
// none. `path` must be a tail of a NUL-terminated text (the entry's stripped
// name), as the sort reads its name part as a C string. An entry whose path equals one already listed there (ignoring case) is
// swallowed: the first one wins.
bool AddNameToTree(TDirEntry& node, std::string_view path, const TFTPListOutputItem& entry);
// Adds a folder node under its parent and lists the folder in that parent.
bool AddFolderToTree(TDirEntry& node, std::string_view path, const TFTPListOutputItem& entry);

// Builds the tree of a listing: folders first, then files; dot entries only
// when `showDots`.
std::unique_ptr<TDirEntry> BuildTree(const TFTPListOutput& listing, bool showDots);

// Listing order of two name parts (three-way): "." first, then "..", then
// other names starting with "."; otherwise the locale's collation.
int CompareNames(const char* a, const char* b);
// Puts every node's names in listing order and its folders in path order;
// equal elements keep the order they were added in.
void SortTree(TDirEntry& node);

// Long or name listing of a collection, appended to `lines`: builds and sorts
// the tree and renders its root node. `today` drives the six-month rule.
void RenderTreeListing(const TFTPListOutput& listing, bool details, const TCivilDate& today,
                       std::vector<std::string>& lines);

}  // namespace tessor::ftp::listing
