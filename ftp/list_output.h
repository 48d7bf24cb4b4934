// TFTPListOutput: the collection of directory entries a listing hook fills and
// the engine renders (long, name, MS-DOS, EPLF and fact lines).
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ftp/date_time.h"

namespace tessor::ftp {

enum class TDirItemType { ditDirectory, ditFile, ditSymbolicLink, ditSymbolicLinkDir };
enum class TListLineStyle { llsUnix, llsMSDOS, llsEPLF };

// Every field has an initializer so that entries can be written with
// designated initializers naming only the fields that matter.
struct TFTPListOutputItem {
    std::string EntryName{};
    int64_t EntrySize = 0;
    TDateTime MTimeLocal = 0;
    TDateTime MTimeUtc = 0;
    TDirItemType EntryKind = TDirItemType::ditFile;
    int32_t Links = 0;
    std::string Owner{}, Group{}, LinkTarget{};
    int32_t Blocks = 0;
    int32_t InodeNumber = 0;
    TDateTime CTimeLocal = 0, CTimeUtc = 0;
    std::string UniqueFact{}, PermFact{};
    std::string OwnerMode{}, GroupMode{}, OtherMode{};
    uint32_t WinAttrBits = 0;
};

class TFTPListOutput {
public:
    TFTPListOutputItem& Add();                 // a new entry with the defaults above
    size_t Count() const { return items_.size(); }
    TFTPListOutputItem& operator[](size_t i) { return items_[i]; }
    const TFTPListOutputItem& operator[](size_t i) const { return items_[i]; }

    std::string LsSwitches;
    TListLineStyle LineStyle = TListLineStyle::llsUnix;
    bool WithTotalLine = false;

    // Renderers append lines (each without its CR LF) to `lines`.
    void RenderLongListing(std::vector<std::string>& lines) const;
    void RenderNameListing(std::vector<std::string>& lines) const;
    void RenderFactListing(std::vector<std::string>& lines, uint16_t facts) const;  // clears first

private:
    std::deque<TFTPListOutputItem> items_;   // deque: references from Add() stay valid
};

}  // namespace tessor::ftp
