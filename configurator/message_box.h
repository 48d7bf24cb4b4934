// Message boxes of the configurator. Plain messages carry the caption
// "TESSOR FTP" and an OK button; questions have a caption of their own.
// Texts whose lines are separated by LF followed by CR are shown as lines.
#pragma once
#include <QMessageBox>
#include <QString>

class QWidget;

namespace tessor::conf {

// "line1\n\rline2" -> "line1\nline2"; a stray CR elsewhere becomes a line break too.
QString DisplayText(const QString& text);

void ShowMessage(QWidget* parent, const QString& text);
// An error raised by a file or system call ("the platform's error box").
void ShowError(QWidget* parent, const QString& text);
QMessageBox::StandardButton Ask(QWidget* parent, const QString& text, const QString& caption,
                                QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);

}  // namespace tessor::conf
