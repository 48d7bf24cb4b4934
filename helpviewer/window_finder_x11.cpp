// The X11 form of the window search: the window manager's client list
// (_NET_CLIENT_LIST) when there is one, otherwise the top two levels of the
// window tree (a reparenting manager puts clients one level down); titles
// from _NET_WM_NAME, else WM_NAME.
#include "helpviewer/window_finder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tessor::help {
namespace {

// A window may vanish between listing it and asking for its title: such
// errors are expected and must not end the program.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

struct TDisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using TDisplayPtr = std::unique_ptr<Display, TDisplayCloser>;

struct TXFree {
    void operator()(void* data) const { if (data) XFree(data); }
};

constexpr long kMaxWindows = 65536;       // bound on any window list read
constexpr long kMaxTitleLongs = 16384;    // bound on a title read, in 32-bit units

// A property's items, kept only when it has the expected type and format.
struct TProperty {
    std::unique_ptr<unsigned char, TXFree> Data;
    unsigned long Count = 0;
};

TProperty ReadProperty(Display* d, Window w, Atom property, Atom type, int format, long maxLongs) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(d, w, property, 0, maxLongs, False, type, &actualType, &actualFormat,
                           &count, &after, &raw) != Success) {
        return {};
    }
    TProperty read{std::unique_ptr<unsigned char, TXFree>(raw), count};
    if (!read.Data || actualType != type || actualFormat != format) return {};
    return read;
}

std::optional<std::string> Title(Display* d, Window w) {
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (const TProperty name = ReadProperty(d, w, netName, utf8, 8, kMaxTitleLongs); name.Data) {
        return std::string(reinterpret_cast<const char*>(name.Data.get()), name.Count);
    }
    char* raw = nullptr;
    if (!XFetchName(d, w, &raw) || !raw) return std::nullopt;
    std::unique_ptr<char, TXFree> name(raw);
    return std::string(name.get());
}

std::vector<Window> ClientList(Display* d, Window root) {
    const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", True);
    std::vector<Window> windows;
    if (list == None) return windows;
    if (const TProperty ids = ReadProperty(d, root, list, XA_WINDOW, 32, kMaxWindows); ids.Data) {
        const auto* first = reinterpret_cast<const unsigned long*>(ids.Data.get());   // format 32 = longs
        windows.assign(first, first + ids.Count);
    }
    return windows;
}

std::vector<Window> Children(Display* d, Window parent) {
    Window rootReturn = 0, parentReturn = 0;
    Window* raw = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (!XQueryTree(d, parent, &rootReturn, &parentReturn, &raw, &count)) return windows;
    std::unique_ptr<Window, TXFree> data(raw);
    if (data) windows.assign(data.get(), data.get() + std::min<unsigned long>(count, kMaxWindows));
    return windows;
}

std::vector<Window> Candidates(Display* d, Window root) {
    std::vector<Window> windows = ClientList(d, root);
    if (!windows.empty()) return windows;
    for (Window top : Children(d, root)) {
        windows.push_back(top);
        for (Window child : Children(d, top)) windows.push_back(child);
        if (windows.size() > static_cast<size_t>(kMaxWindows)) break;
    }
    return windows;
}

void RestoreAndActivate(Display* d, Window root, Window w) {
    // Mapping an iconic window returns it to the normal state; the active
    // window request asks a window manager to raise and focus it.
    XMapRaised(d, w);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;   // the request comes from an application
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(d, w);
    XSync(d, False);
}

}  // namespace

bool ActivateExistingWindow(const std::string& title) {
    TDisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return false;
    Display* d = display.get();
    auto* previous = XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(d);
    bool found = false;
    for (Window w : Candidates(d, root)) {
        const auto name = Title(d, w);
        if (name && *name == title) {
            RestoreAndActivate(d, root, w);
            found = true;
            break;
        }
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    return found;
}

}  // namespace tessor::help
