/*
 * Maps glyph indices to compiled SVG resources, each with a style icon as fallback. Every lookup
 * registers the resource bundle once, builds the icon and checks that it renders at 32 x 32;
 * otherwise the matching standard style icon is returned. Glyph scans the table in order, so an
 * index with no entry gives a null icon.
 */
#include "configurator/image_list.h"

#include <QApplication>
#include <QStyle>

// The pictures are compiled into this library; registering them here makes
// any program that uses the glyphs link them in.
static void RegisterIconResources() {
    // The static initialiser runs the registration only on the first call.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

namespace tessor::conf {
namespace {

struct TGlyphEntry {
    int Index;
    const char* Resource;
    QStyle::StandardPixmap Fallback;   // used when SVG pictures cannot be rendered
};

constexpr TGlyphEntry kGlyphs[] = {
    {kGlyphRun, ":/icons/run.svg", QStyle::SP_MediaPlay},
    {kGlyphStop, ":/icons/stop.svg", QStyle::SP_MediaStop},
    {kGlyphNewUser, ":/icons/new_user.svg", QStyle::SP_FileDialogNewFolder},
    {kGlyphDeleteUser, ":/icons/delete_user.svg", QStyle::SP_TrashIcon},
    {kGlyphUserSettings, ":/icons/user_settings.svg", QStyle::SP_FileDialogDetailedView},
    {kGlyphCancel, ":/icons/cancel.svg", QStyle::SP_DialogCancelButton},
    {kGlyphExit, ":/icons/exit.svg", QStyle::SP_DialogCloseButton},
    {kGlyphLog, ":/icons/log.svg", QStyle::SP_FileIcon},
    {kGlyphRefresh, ":/icons/refresh.svg", QStyle::SP_BrowserReload},
    {kGlyphSend, ":/icons/send.svg", QStyle::SP_DialogApplyButton},
    {kGlyphSave, ":/icons/save.svg", QStyle::SP_DialogOkButton},
    {kGlyphConnections, ":/icons/connections.svg", QStyle::SP_DriveNetIcon},
};

QIcon Load(const char* resource, QStyle::StandardPixmap fallback) {
    RegisterIconResources();
    QIcon icon(QString::fromLatin1(resource));
    // A null pixmap means the resource is missing or the SVG could not be drawn.
    if (!icon.pixmap(kGlyphSize, kGlyphSize).isNull()) return icon;
    return QApplication::style()->standardIcon(fallback);
}

}  // namespace

QIcon TImageList::Glyph(int index) {
    for (const TGlyphEntry& entry : kGlyphs) {
        if (entry.Index == index) return Load(entry.Resource, entry.Fallback);
    }
    return QIcon();
}

QPixmap TImageList::UsersPicture() {
    // Drawn at a fixed 32 by 29 pixels rather than the square glyph size.
    return Load(":/icons/users.svg", QStyle::SP_DirHomeIcon).pixmap(32, 29);
}

QIcon TImageList::AppIcon() {
    return Load(":/icons/app.svg", QStyle::SP_ComputerIcon);
}

}  // namespace tessor::conf
