/*
 * Wraps QMessageBox for the configurator. Every box goes through Run, which shows the text as
 * plain text with its line breaks normalised and returns the button that was pressed. Messages and
 * errors use the application title and a single OK button, while Ask lets the caller choose the
 * caption, buttons and icon.
 */
#include "configurator/message_box.h"

#include "configurator/texts.h"

namespace tessor::conf {

// The order of the replacements matters. Replacing LF CR first turns "a\n\rb" into "a\nb"; if lone
// CRs were replaced first, the result would be "a\n\nb", an extra empty line.
QString DisplayText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

namespace {

QMessageBox::StandardButton Run(QWidget* parent, const QString& text, const QString& caption,
                                QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) {
    QMessageBox box(icon, caption, QString(), buttons, parent);
    box.setTextFormat(Qt::PlainText);   // a login or folder name is never markup
    box.setText(DisplayText(text));
    box.setObjectName(QStringLiteral("MessageBox"));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
    Run(parent, text, QString::fromUtf8(txt::kAppTitle), QMessageBox::Ok, QMessageBox::NoIcon);
}

void ShowError(QWidget* parent, const QString& text) {
    Run(parent, text, QString::fromUtf8(txt::kAppTitle), QMessageBox::Ok, QMessageBox::Critical);
}

QMessageBox::StandardButton Ask(QWidget* parent, const QString& text, const QString& caption,
                                QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) {
    return Run(parent, text, caption, buttons, icon);
}

}  // namespace tessor::conf
