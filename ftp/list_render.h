// Line builders of the listings: one line per entry in the long Unix form,
// the MS-DOS and EPLF forms, bare names and MLSx fact lines. Each builder
// appends to a caller's buffer so a whole listing reuses one allocation.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ftp/list_output.h"
#include "ftp/list_time.h"

namespace tessor::ftp::listing {

// Pieces of an entry name; "/" and "\" both separate.
std::string_view NamePart(std::string_view path);            // after the last separator
std::string_view ParentPath(std::string_view path);          // before it ("" if none)
std::string_view StripLeadingSeparator(std::string_view path);   // one "/", then one "\"
// "." or ".." as the name part of the stripped name.
bool IsDotEntry(const TFTPListOutputItem& entry);

// What a line builder needs besides the entry.
struct TLineContext {
    std::string_view Switches;   // ls switch letters in force
    TCivilDate Today;            // for the six-month rule of long lines
    bool Has(char c) const { return Switches.find(c) != std::string_view::npos; }
};

// Owner, group and permission triads as a line shows them (defaults filled in).
std::string_view OwnerShown(const TFTPListOutputItem& entry);
std::string_view GroupShown(const TFTPListOutputItem& entry);
std::string_view OwnerModeShown(const TFTPListOutputItem& entry);
std::string_view GroupModeShown(const TFTPListOutputItem& entry);
std::string_view OtherModeShown(const TFTPListOutputItem& entry);

// Octal mode of a nine-character permission text such as "rwsr-xr-x" (04755).
int ModeFromPermissions(std::string_view permissions);

// The line builders: each appends one line (no CR LF) to `out`.
void AppendUnixLine(std::string& out, const TFTPListOutputItem& entry, const TLineContext& ctx);
void AppendMsDosLine(std::string& out, const TFTPListOutputItem& entry);
void AppendEplfLine(std::string& out, const TFTPListOutputItem& entry);
void AppendNameLine(std::string& out, const TFTPListOutputItem& entry, const TLineContext& ctx,
                    TListLineStyle style);
void AppendFactLine(std::string& out, const TFTPListOutputItem& entry, uint16_t facts);

// One-line forms of the same builders.
std::string UnixLine(const TFTPListOutputItem& entry, const TLineContext& ctx);
std::string MsDosLine(const TFTPListOutputItem& entry);
std::string EplfLine(const TFTPListOutputItem& entry);
std::string NameLine(const TFTPListOutputItem& entry, const TLineContext& ctx, TListLineStyle style);
std::string FactLine(const TFTPListOutputItem& entry, uint16_t facts);

}  // namespace tessor::ftp::listing
