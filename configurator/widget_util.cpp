/*
 * Builds widgets at fixed pixel places for the configurator's windows: labels, buttons with glyphs
 * from TImageList, the dialog font and window flags. It also provides centring on the parent and
 * an event filter that stops mouse clicks from going past a widget. Each helper works on a widget
 * passed in and keeps no state of its own.
 */
#include "configurator/widget_util.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "configurator/image_list.h"

namespace tessor::conf {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y) {
    auto* label = new QLabel(U8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int glyph,
                        int x, int y, int w, int h) {
    auto* button = new QPushButton(U8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    // With autoDefault off, Enter presses only the button a window marks default with setDefault.
    button->setAutoDefault(false);
    // kNoGlyph (-1) and any other negative index leave the button without an icon.
    if (glyph >= 0) {
        button->setIcon(TImageList::Glyph(glyph));
        button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    }
    return button;
}

void ApplyFormFont(QWidget* window) {
    QFont font = window->font();
    // Widgets created as children inherit this font unless they set their own.
    font.setPixelSize(11);
    window->setFont(font);
}

void MakeFixedDialog(QWidget* window) {
    // CustomizeWindowHint shows only the buttons listed, so the title bar has a close box but no
    // minimise or maximise.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void CentreOnParent(QWidget* dialog) {
    if (const QWidget* parent = dialog->parentWidget()) {
        // Example: a parent centred at (400,300) and a dialog whose rect centre is (100,50) moves
        // the dialog to (300,250).
        dialog->move(parent->geometry().center() - dialog->rect().center());
    }
}

namespace {

class TClickSink final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                event->accept();
                // Returning true stops the event here, so the widget underneath or the parent
                // never sees the click. All other events go on as usual.
                return true;
            default:
                return QObject::eventFilter(watched, event);
        }
    }
};

}  // namespace

void SwallowMouseClicks(QWidget* widget) {
    widget->installEventFilter(new TClickSink(widget));   // owned by the widget
}

}  // namespace tessor::conf
