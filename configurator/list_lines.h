// List boxes that hold line-list lines. Each item keeps the exact bytes of
// its line, so a line that is not valid UTF-8 is written back unchanged; the
// shown text is its UTF-8 reading.
#pragma once
#include <string>

#include "common/line_list.h"

class QListWidget;

namespace tessor::conf {

void SetLines(QListWidget* list, const TLineList& lines);
TLineList Lines(const QListWidget* list);
// The bytes of line i; empty for a line the list does not have.
std::string LineAt(const QListWidget* list, int i);
// Replaces line i; a list shorter than i + 1 is first padded with fill.
void SetLineAt(QListWidget* list, int i, const std::string& line, const std::string& fill = {});
void AppendLine(QListWidget* list, const std::string& line);
void RemoveLineAt(QListWidget* list, int i);   // nothing when i is out of range

}  // namespace tessor::conf
