/*
 * Keeps the entries a listing hook adds and turns them into text lines. Long and name listings go
 * to the tree renderer, which gets today's local date when a line may need it. Fact listings are
 * built here, one line per entry in the order the entries were added.
 */
#include "ftp/list_output.h"

#include "ftp/list_render.h"
#include "ftp/list_time.h"
#include "ftp/list_tree.h"

namespace tessor::ftp {

TFTPListOutputItem& TFTPListOutput::Add() { return items_.emplace_back(); }

void TFTPListOutput::RenderLongListing(std::vector<std::string>& lines) const {
    listing::RenderTreeListing(*this, true, listing::TodayLocal(), lines);
}

void TFTPListOutput::RenderNameListing(std::vector<std::string>& lines) const {
    // True only for the Unix line style with an 'l' among LsSwitches; MS-DOS and EPLF name
    // listings never get today's date.
    const bool longStyle = LineStyle == TListLineStyle::llsUnix && LsSwitches.find('l') != std::string::npos;
    // Only long lines look at today's date.
    listing::RenderTreeListing(*this, false, longStyle ? listing::TodayLocal() : listing::TCivilDate{}, lines);
}

void TFTPListOutput::RenderFactListing(std::vector<std::string>& lines, uint16_t facts) const {
    lines.clear();
    lines.reserve(items_.size());
    std::string buf;
    // One buffer is cleared and reused for every entry; the same facts mask applies to all of
    // them.
    for (const TFTPListOutputItem& entry : items_) {
        buf.clear();
        listing::AppendFactLine(buf, entry, facts);
        lines.push_back(buf);
    }
}

}  // namespace tessor::ftp
