// Small helpers for building windows with fixed places and sizes.
#pragma once
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace tessor::conf {

// A label at x,y sized to its text.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y);
// A push button with a caption and a glyph of the shared image list.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int glyph,
                        int x, int y, int w, int h);
// Window flags of a fixed dialog with only the system menu (close box).
void MakeFixedDialog(QWidget* window);
// The windows are laid out in fixed pixels: their text gets a matching small
// font, so every caption fits its place whatever the desktop's default is.
void ApplyFormFont(QWidget* window);

// Moves a dialog so that it is centred on its parent window (if it has one).
void CentreOnParent(QWidget* dialog);
// The widget keeps mouse presses and double clicks to itself instead of
// passing them on to its parent (a picture laid over a button, a label).
void SwallowMouseClicks(QWidget* widget);

inline QString U8(const char* text) { return QString::fromUtf8(text); }

}  // namespace tessor::conf
