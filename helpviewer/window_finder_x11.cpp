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

std::optional<std::string> ReadUtf8Property(Display* d, Window w, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(d, w, property, 0, kMaxTitleLongs, False, type, &actualType, &format,
                           &count, &after, &raw) != Success) {
        return std::nullopt;
    }
    std::unique_ptr<unsigned char, TXFree> data(raw);
    if (!data || actualType != type || format != 8) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data.get()), count);
}

std::optional<std::string> Title(Display* d, Window w) {
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (auto name = ReadUtf8Property(d, w, netName, utf8)) return name;
    char* raw = nullptr;
    if (!XFetchName(d, w, &raw) || !raw) return std::nullopt;
    std::unique_ptr<char, TXFree> name(raw);
    return std::string(name.get());
}

std::vector<Window> ClientList(Display* d, Window root) {
    const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", True);
    std::vector<Window> windows;
    if (list == None) return windows;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(d, root, list, 0, kMaxWindows, False, XA_WINDOW, &actualType, &format,
                           &count, &after, &raw) != Success) {
        return windows;
    }
    std::unique_ptr<unsigned char, TXFree> data(raw);
    if (data && actualType == XA_WINDOW && format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data.get());   // format 32 = longs
        windows.assign(ids, ids + count);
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
