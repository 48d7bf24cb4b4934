/*
 * Builds a tree of folder nodes from a listing's entries, sorts it, and renders the root node's
 * entries as lines. BuildTree makes two passes: folder and folder-link entries first, then files
 * and file links. Each entry is placed by walking down from the root and comparing its stripped
 * parent path with each node's Path. Every node only holds string_views and pointers into the
 * listing's entries, so a tree must not outlive the listing it was built from. SortTree has to run
 * before rendering. RenderTreeListing emits only the root's Names, using one line format chosen
 * from the listing's style and switches.
 */
#include "ftp/list_tree.h"

#include <algorithm>
#include <cstring>

#include "ftp/list_render.h"
#include "ftp/text_format.h"

namespace tessor::ftp::listing {
namespace {

// Only A–Z are folded; every other byte, including those above 127, is hashed unchanged.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Node paths are stored without a leading separator (the root's is empty), so the parent is
// stripped the same way before any comparison.
std::string_view StrippedParent(std::string_view path) {
    return StripLeadingSeparator(ParentPath(path));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Ranks for CompareNames: "." is 0, ".." is 1, other dot names are 2, everything else is 3. For
// example, ".profile" gets 2 and sorts before "a", which gets 3. name[2] is read only when name[1]
// is '.', so a short name is never read past its NUL.
int NameRank(const char* name) {
    if (name[0] != '.') return 3;
    if (name[1] == '\0') return 0;
    if (name[1] == '.' && name[2] == '\0') return 1;
    return 2;
}

// Descends into the child folders in order; the first one that takes the
// entry ends the walk.
template <typename Add>
bool TryChildren(TDirEntry& node, std::string_view path, Add add) {
    // A child is entered only when the path begins with that child's stripped parent path; add
    // then recurses and returns false when no node below is the entry's parent.
    for (auto& child : node.Folders) {
        if (StartsWith(path, StrippedParent(child->Path)) && add(*child)) return true;
    }
    return false;
}

}  // namespace

size_t TNoCaseHash::operator()(std::string_view s) const noexcept {
    size_t h = 1469598103934665603ULL;   // FNV-1a over the folded bytes
    for (char c : s) {
        // The cast to unsigned char keeps bytes above 127 from sign-extending before they are
        // XORed in.
        h ^= static_cast<unsigned char>(FoldCase(c));
        h *= 1099511628211ULL;
    }
    return h;
}

bool TNoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    // This must agree with TNoCaseHash for the Seen set: names that SameText calls equal have to
    // hash alike.
    return SameText(a, b);
}

bool AddNameToTree(TDirEntry& node, std::string_view path, const TFTPListOutputItem& entry) {
    // An entry belongs directly here when its stripped parent equals this node's path. For
    // example, "a/b.txt" has parent "a" and lands in the node whose Path is "a", while "b.txt"
    // lands in the root.
    if (StrippedParent(path) == node.Path) {
        // insert fails for a path already in Seen (ignoring case); such a duplicate still counts
        // as placed and returns true, but it adds no line.
        if (node.Seen.insert(path).second) {
            // The name part is a tail of the entry's own text, so it ends in a NUL.
            const std::string_view name = NamePart(path);
            // Name points into the entry's own text at its last component, e.g. "a/b.txt" gives
            // "b.txt".
            node.Names.push_back({path, path.data() + (path.size() - name.size()), &entry});
        }
        return true;
    }
    return TryChildren(node, path, [&](TDirEntry& child) { return AddNameToTree(child, path, entry); });
}

bool AddFolderToTree(TDirEntry& node, std::string_view path, const TFTPListOutputItem& entry) {
    if (StrippedParent(path) == node.Path) {
        auto child = std::make_unique<TDirEntry>();
        child->Path = path;
        child->Entry = &entry;
        node.Folders.push_back(std::move(child));
        // The folder is also listed as a name in its parent, which is how it gets a line in that
        // parent's listing.
        AddNameToTree(node, path, entry);
        return true;
    }
    return TryChildren(node, path, [&](TDirEntry& child) { return AddFolderToTree(child, path, entry); });
}

std::unique_ptr<TDirEntry> BuildTree(const TFTPListOutput& listing, bool showDots) {
    auto root = std::make_unique<TDirEntry>();
    const size_t count = listing.Count();
    // Only the root's containers are reserved, sized for the whole listing, since the root is the
    // node that gets rendered.
    root->Names.reserve(count);
    root->Seen.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const TFTPListOutputItem& entry = listing[i];
        // First pass: folders and folder links only, so their nodes exist before any file is
        // placed.
        if (entry.EntryKind != TDirItemType::ditDirectory &&
            entry.EntryKind != TDirItemType::ditSymbolicLinkDir)
            continue;
        const std::string_view path = StripLeadingSeparator(entry.EntryName);
        // A dot entry never becomes a node; with showDots it is only listed as a name.
        if (!IsDotEntry(entry)) AddFolderToTree(*root, path, entry);
        else if (showDots) AddNameToTree(*root, path, entry);
    }
    // Second pass: files and file links. Entries of any other kind are skipped in both passes.
    for (size_t i = 0; i < count; ++i) {
        const TFTPListOutputItem& entry = listing[i];
        if (entry.EntryKind != TDirItemType::ditFile && entry.EntryKind != TDirItemType::ditSymbolicLink)
            continue;
        if (!IsDotEntry(entry) || showDots)
            AddNameToTree(*root, StripLeadingSeparator(entry.EntryName), entry);
    }
    return root;
}

// Returns -1, 0 or 1. Two names of rank 0, or two of rank 1, compare equal. ".a" against "b"
// (ranks 2 and 3) gives -1 without collation, while ".a" against ".b" falls through to strcoll, so
// the order depends on the process's LC_COLLATE.
int CompareNames(const char* a, const char* b) {
    const int ra = NameRank(a), rb = NameRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra < 2) return 0;
    const int c = std::strcoll(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void SortTree(TDirEntry& node) {
    // A stable sort with the listing's comparison gives exactly the order of
    // repeated adjacent swaps, without their quadratic cost.
    std::stable_sort(node.Names.begin(), node.Names.end(), [](const TListedName& x, const TListedName& y) {
        return CompareNames(x.Name, y.Name) < 0;
    });
    std::stable_sort(node.Folders.begin(), node.Folders.end(),
                     [](const std::unique_ptr<TDirEntry>& x, const std::unique_ptr<TDirEntry>& y) {
                         // Folder paths are tails of their entries' names: NUL-terminated.
                         return std::strcoll(x->Path.data(), y->Path.data()) < 0;
                     });
    // The recursion depth equals the folder depth of the tree.
    for (auto& child : node.Folders) SortTree(*child);
}

void RenderTreeListing(const TFTPListOutput& listing, bool details, const TCivilDate& today,
                       std::vector<std::string>& lines) {
    const bool unix = listing.LineStyle == TListLineStyle::llsUnix;
    const TLineContext ctx{listing.LsSwitches, today};
    // Dot entries are shown only for Unix style with -a and without -A. Long lines come from
    // details, or from -l in Unix style.
    const bool showDots = unix && ctx.Has('a') && !ctx.Has('A');
    const bool longStyle = details || (unix && ctx.Has('l'));

    const std::unique_ptr<TDirEntry> root = BuildTree(listing, showDots);
    SortTree(*root);

    lines.reserve(lines.size() + root->Names.size() + 1);
    std::string buf;   // one line at a time, reusing its capacity
    buf.reserve(256);
    // The total sums Blocks over the root's names only and goes out before any entry line.
    if (longStyle && unix && listing.WithTotalLine) {
        int64_t blocks = 0;
        for (const TListedName& n : root->Names) blocks += n.Entry->Blocks;
        buf = "total ";
        buf += std::to_string(blocks);
        lines.push_back(buf);
    }
    // Without long style only names are written. Long lines follow the style, and every style
    // other than Unix and MS-DOS gets EPLF lines.
    for (const TListedName& n : root->Names) {
        buf.clear();
        if (!longStyle) AppendNameLine(buf, *n.Entry, ctx, listing.LineStyle);
        else if (unix) AppendUnixLine(buf, *n.Entry, ctx);
        else if (listing.LineStyle == TListLineStyle::llsMSDOS) AppendMsDosLine(buf, *n.Entry);
        else AppendEplfLine(buf, *n.Entry);
        // push_back copies buf, so buf keeps its capacity for the next line.
        lines.push_back(buf);
    }
}

}  // namespace tessor::ftp::listing
