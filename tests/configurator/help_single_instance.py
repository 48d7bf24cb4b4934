"""The help viewer keeps one window: a second start restores and raises the
first window and ends; a window of another program with the same title is
brought forward instead; without an X display every start opens a window.

Runs its own Xvfb; exits with 77 (skipped) when Xvfb or xdotool is missing.
Usage: help_single_instance.py PATH_TO_TESSORFTPServiceHelp
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TITLE = "TESSOR FTP SERVICE HELP"
VIEWER = None       # the copied viewer
DISPLAY = None      # ":N" of our Xvfb


def wait_for(predicate, timeout=15.0, step=0.1):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def x_env():
    env = dict(os.environ)
    env["DISPLAY"] = DISPLAY
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


def windows(visible_only=False):
    """Ids of the windows titled exactly TITLE."""
    args = ["xdotool", "search"]
    if visible_only:
        args.append("--onlyvisible")
    args += ["--name", "^%s$" % TITLE]
    out = subprocess.run(args, env=x_env(), capture_output=True, timeout=10)
    return out.stdout.decode().split()


def start_viewer(env=None):
    return subprocess.Popen([VIEWER], env=env or x_env(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=10)


class ForeignWindow:
    """A bare X window of this test, titled like the viewer."""

    def __init__(self):
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        for name in ("XStoreName",):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
        for name in ("XMapWindow", "XUnmapWindow", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.display = x11.XOpenDisplay(DISPLAY.encode())
        if not self.display:
            raise RuntimeError("cannot open " + DISPLAY)
        root = x11.XDefaultRootWindow(self.display)
        self.window = x11.XCreateSimpleWindow(self.display, root, 10, 10, 200, 100, 0, 0, 0)
        x11.XStoreName(self.display, self.window, TITLE.encode())
        x11.XSync(self.display, 0)

    def close(self):
        self.x11.XDestroyWindow(self.display, self.window)
        self.x11.XSync(self.display, 0)
        self.x11.XCloseDisplay(self.display)


class HelpViewerSingleInstance(unittest.TestCase):
    def setUp(self):
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            end(process)
        wait_for(lambda: not windows(), timeout=10)

    def first_window(self):
        self.processes.append(start_viewer())
        ids = wait_for(lambda: windows(visible_only=True))
        self.assertEqual(len(ids), 1, "the first start shows one window")
        return ids[0]

    def test_second_start_ends_and_leaves_one_window(self):
        window = self.first_window()
        second = start_viewer()
        self.assertEqual(second.wait(timeout=15), 0)
        self.assertEqual(windows(), [window])
        self.assertIsNone(self.processes[0].poll(), "the first viewer is still running")

    def test_second_start_restores_a_hidden_window(self):
        window = self.first_window()
        subprocess.run(["xdotool", "windowunmap", "--sync", window], env=x_env(), timeout=10, check=True)
        self.assertEqual(windows(visible_only=True), [])
        second = start_viewer()
        self.assertEqual(second.wait(timeout=15), 0)
        self.assertEqual(wait_for(lambda: windows(visible_only=True), timeout=10), [window])

    def test_any_window_with_the_title_counts(self):
        foreign = ForeignWindow()
        try:
            self.assertEqual(windows(visible_only=True), [])
            viewer = start_viewer()
            self.assertEqual(viewer.wait(timeout=15), 0, "a start beside such a window only brings it forward")
            self.assertEqual(wait_for(lambda: windows(visible_only=True), timeout=10), [str(foreign.window)])
        finally:
            foreign.close()

    def test_without_display_a_window_opens(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["QT_QPA_PLATFORM"] = "offscreen"
        viewer = start_viewer(env)
        self.processes.append(viewer)
        time.sleep(1.5)
        self.assertIsNone(viewer.poll(), "the viewer keeps its window open")


def main():
    global VIEWER, DISPLAY
    if len(sys.argv) < 2:
        print("usage: help_single_instance.py VIEWER")
        return 2
    if not shutil.which("Xvfb") or not shutil.which("xdotool") or not ctypes.util.find_library("X11"):
        print("skipped: Xvfb, xdotool or libX11 missing")
        return 77
    work = tempfile.mkdtemp(prefix="tessor-help-")
    try:
        VIEWER = os.path.join(work, "help", "TESSORFTPServiceHelp")
        os.makedirs(os.path.join(work, "help", "html"))
        shutil.copy2(sys.argv[1], VIEWER)
        with open(os.path.join(work, "help", "html", "index.htm"), "w", encoding="utf-8") as f:
            f.write("<html><head><meta charset=\"utf-8\"></head><body><p>справка</p></body></html>")
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], pass_fds=(write_fd,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        try:
            number = b""
            deadline = time.time() + 15
            while not number.endswith(b"\n") and time.time() < deadline:
                chunk = os.read(read_fd, 16)
                if not chunk:
                    break
                number += chunk
            os.close(read_fd)
            if not number.strip():
                print("skipped: Xvfb did not start")
                return 77
            DISPLAY = ":" + number.decode().strip()
            result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
            return 0 if result.wasSuccessful() else 1
        finally:
            end(xvfb)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
