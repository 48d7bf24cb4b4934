// What HELP and SITE HELP print: the names they list and the column layout
// both share.
#pragma once
#include <string>
#include <vector>

namespace tessor::ftp {

class TFTPServer;
struct TCommandHandler;

// Rows of names: four blanks, then each name left-aligned in ten characters
// (longer names are not cut), every row ending with CR. Six or more names are
// laid out in six columns read top to bottom; the names left over after the six
// columns follow as further columns, so every name occurs exactly once.
std::string HelpColumns(const std::vector<std::string>& names);

// Sorts alphabetically, ignoring case (ASCII); equal names keep their order.
void SortIgnoringCase(std::vector<std::string>& names);

// The names HELP lists for this engine, sorted: every visible main-table entry
// that its listing rule admits, with its superscript, and a "*" on a file
// command whose hook is missing.
std::vector<std::string> HelpCommandNames(const TFTPServer& server);

// Whether HELP knows the entry on this engine: visible and admitted by its
// listing rule (hooks it needs, no TLS-only entries).
bool ListedInHelp(const TFTPServer& server, const TCommandHandler& entry);

// The names SITE HELP lists for this engine, in their fixed order.
std::vector<std::string> SiteHelpNames(const TFTPServer& server);

}  // namespace tessor::ftp
