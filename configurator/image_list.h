// The shared glyphs of every configurator window (32 x 32), by index. The
// indices are fixed by their roles; the pictures are our own SVG drawings
// compiled into the program, with the style's standard icons as fallback.
#pragma once
#include <QIcon>
#include <QPixmap>

namespace tessor::conf {

inline constexpr int kGlyphRun = 0;          // service running / start action
inline constexpr int kGlyphStop = 1;         // service stopped / stop action / disconnect
inline constexpr int kGlyphNewUser = 2;
inline constexpr int kGlyphDeleteUser = 3;
inline constexpr int kGlyphUserSettings = 4;
inline constexpr int kGlyphCancel = 5;
inline constexpr int kGlyphExit = 8;
inline constexpr int kGlyphLog = 9;
inline constexpr int kGlyphRefresh = 10;
inline constexpr int kGlyphSend = 11;        // apply / send
inline constexpr int kGlyphSave = 12;        // save / OK
inline constexpr int kGlyphConnections = 13;
inline constexpr int kGlyphSize = 32;

class TImageList {
public:
    // The glyph at index; a null icon for an index that has no picture.
    static QIcon Glyph(int index);
    // The fixed picture beside the user list (Image1).
    static QPixmap UsersPicture();
    // The icon of the program, its windows and the tray.
    static QIcon AppIcon();
};

}  // namespace tessor::conf
