/*
 * Keeps each list item's original bytes under Qt::UserRole beside its UTF-8 display text. Every
 * reading function returns the stored bytes, not the text. All items are written through Fill, so
 * the two copies stay in step.
 */
#include "configurator/list_lines.h"

#include <QByteArray>
#include <QListWidget>
#include <memory>

namespace tessor::conf {
namespace {

constexpr int kBytesRole = Qt::UserRole;

void Fill(QListWidgetItem* item, const std::string& line) {
    const QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
    item->setText(QString::fromUtf8(bytes));
    item->setData(kBytesRole, bytes);
}

}  // namespace

void SetLines(QListWidget* list, const TLineList& lines) {
    list->clear();
    for (const std::string& line : lines) AppendLine(list, line);
}

TLineList Lines(const QListWidget* list) {
    TLineList lines;
    for (int i = 0; i < list->count(); ++i) lines.push_back(LineAt(list, i));
    return lines;
}

std::string LineAt(const QListWidget* list, int i) {
    const QListWidgetItem* item = list->item(i);
    if (!item) return {};
    const QByteArray bytes = item->data(kBytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void SetLineAt(QListWidget* list, int i, const std::string& line, const std::string& fill) {
    if (i < 0) return;
    while (list->count() <= i) AppendLine(list, fill);
    Fill(list->item(i), line);
}

void AppendLine(QListWidget* list, const std::string& line) {
    auto* item = new QListWidgetItem(list);
    Fill(item, line);
}

void RemoveLineAt(QListWidget* list, int i) {
    if (i < 0 || i >= list->count()) return;
    // takeItem removes the item without deleting it, so the unique_ptr deletes it when the scope
    // ends.
    std::unique_ptr<QListWidgetItem> taken(list->takeItem(i));   // ours once taken out
}

}  // namespace tessor::conf
