"""Test harness: a fresh installed tree in a temporary folder, the real
TessorFTPService started on a free loopback port, and helpers to talk to it.

Every wait is bounded; every connection goes to 127.0.0.1 or ::1 only.
"""
import ftplib
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
STAGE = os.environ.get("TESSOR_STAGE") or os.path.join(REPO, "build", "stage")


def free_port(family=socket.AF_INET, host="127.0.0.1"):
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def host_has_ipv6():
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


def password_digest(password: bytes) -> str:
    """The digest stored in pas.ini, computed independently of the product."""
    md5 = lambda b: hashlib.md5(b).hexdigest().upper().encode()
    sha1 = lambda b: hashlib.sha1(b).hexdigest().upper().encode()

    def rounds(h):
        for _ in range(10):
            h = sha1(md5(h))
        return h

    h = md5(password)
    h = rounds(h)
    h = sha1(h)
    h = rounds(h)
    h = md5(h + password)
    h = rounds(h)
    h = sha1(password + h)
    h = rounds(h)
    return sha1(h).decode()


def write_lines(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            f.write((line.encode() if isinstance(line, str) else line) + b"\r\n")


class ServiceTree:
    """An installed tree of its own with accounts, settings and the service."""

    def __init__(self, accounts=(("demo", "demo", "demo"),), bounds=None, internal=None,
                 port=None, make_home=True):
        self.root = tempfile.mkdtemp(prefix="tessor-it-")
        self.bin = os.path.join(self.root, "bin")
        self.etc = os.path.join(self.root, "etc")
        self.home = os.path.join(self.root, "home")
        self.tmp = os.path.join(self.root, "tmp")
        self.scm = os.path.join(self.root, "scm")
        shutil.copytree(os.path.join(STAGE, "bin"), self.bin)
        for d in (self.etc, self.home, self.tmp, self.scm):
            os.makedirs(d, exist_ok=True)
        self.port = port or free_port()
        self.proc = None
        self.write_accounts(accounts, make_home=make_home)
        settings = {"port": str(self.port)}
        settings.update(bounds or {})
        self.write_bounds(settings)
        if internal is not None:
            write_lines(os.path.join(self.etc, "internal.ini"), internal)

    # -- files -------------------------------------------------------------
    def write_accounts(self, accounts, make_home=True):
        """accounts: (login, password or None, folder) tuples."""
        users, folders, digests = [], [], []
        for login, password, folder in accounts:
            users.append(login)
            folders.append(folder)
            if password is None:
                digests.append("NO_PASSWORD")
            else:
                pw = password.encode() if isinstance(password, str) else password
                digests.append(password_digest(pw))
            if make_home:
                os.makedirs(os.path.join(self.home, folder), exist_ok=True)
        write_lines(os.path.join(self.etc, "users.ini"), users)
        write_lines(os.path.join(self.etc, "folders.ini"), folders)
        write_lines(os.path.join(self.etc, "pas.ini"), digests)

    def write_bounds(self, settings):
        text = "[MAIN]\r\n" + "".join(f"{k}={v}\r\n" for k, v in settings.items())
        with open(os.path.join(self.etc, "bounds.ini"), "w") as f:
            f.write(text)

    def home_path(self, folder, *parts):
        return os.path.join(self.home, folder, *parts)

    def log_lines(self):
        """Messages of log.txt without their date-time prefix."""
        path = os.path.join(self.etc, "log.txt")
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            data = f.read().decode("utf-8", "replace")
        out = []
        for line in data.split("\r\n"):
            if line:
                out.append(line.split("   ", 1)[1] if "   " in line else line)
        return out

    def wait_log(self, predicate, timeout=5.0):
        """Waits until some log message satisfies predicate; returns it or None."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for line in self.log_lines():
                if predicate(line):
                    return line
            time.sleep(0.05)
        return None

    # -- programs ----------------------------------------------------------
    def env(self):
        env = dict(os.environ)
        env["TESSORFTP_SCM_DIR"] = self.scm
        return env

    def start(self, expect_running=True, timeout=10.0):
        """Starts the service; returns once it has logged its start (the engine
        listens by then), or its exit code when expect_running is False."""
        started_before = self.log_lines().count("служба запущена")
        out = open(os.path.join(self.root, "service.out"), "ab")
        self.proc = subprocess.Popen([os.path.join(self.bin, "TessorFTPService")], env=self.env(),
                                     stdout=out, stderr=subprocess.STDOUT, cwd=self.root)
        out.close()
        if not expect_running:
            return self.proc.wait(timeout=timeout)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("service ended with %s: %s" % (self.proc.returncode, self.output()))
            if self.log_lines().count("служба запущена") > started_before:
                return None
            time.sleep(0.02)
        raise RuntimeError("service did not start within %.0f s: %s" % (timeout, self.output()))

    def start_or_cleanup(self, **kwargs):
        """start(), removing the tree again when the service does not come up."""
        try:
            return self.start(**kwargs)
        except Exception:
            self.cleanup()
            raise

    def output(self):
        try:
            with open(os.path.join(self.root, "service.out"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def stop(self, timeout=10.0):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=timeout)
        return self.proc.returncode if self.proc else None

    def ctl(self, *args, input=None, timeout=20.0):
        return subprocess.run([os.path.join(self.bin, "tessorftpctl"), *args], env=self.env(),
                              input=input, capture_output=True, timeout=timeout)

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)

    # -- clients -----------------------------------------------------------
    def ftp(self, user="demo", password="demo", host="127.0.0.1", timeout=10):
        f = ftplib.FTP(timeout=timeout, encoding="utf-8")
        f.connect(host, self.port)
        if user is not None:
            f.login(user, password)
        return f

    def raw(self, host="127.0.0.1", timeout=10):
        """A raw control connection, greeting already read."""
        c = RawClient(host, self.port, timeout)
        c.read_reply()
        return c

    def url(self, path="", user="demo", password="demo"):
        return f"ftp://{user}:{password}@127.0.0.1:{self.port}/{path}"


class ServiceTestCase(unittest.TestCase):
    """One running service per test class, in a tree of its own. A class may
    set tree_options (ServiceTree arguments) and extend setUpClass."""

    tree_options = {}

    @classmethod
    def setUpClass(cls):
        cls.tree = ServiceTree(**cls.tree_options)
        cls.tree.start_or_cleanup()

    @classmethod
    def tearDownClass(cls):
        cls.tree.cleanup()


class RawClient:
    """A control connection that sends exact bytes and reads whole replies."""

    def __init__(self, host, port, timeout=10):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.buf = b""

    def send(self, data):
        self.sock.sendall(data if isinstance(data, bytes) else data.encode())

    def cmd(self, line):
        self.send(line + "\r\n")
        return self.read_reply()

    def read_raw_line(self):
        """The next line as the bytes that came, without its CR LF."""
        while b"\r\n" not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("connection closed")
            self.buf += chunk
        line, self.buf = self.buf.split(b"\r\n", 1)
        return line

    def read_line(self):
        return self.read_raw_line().decode("utf-8", "replace")

    def read_reply(self):
        """All lines of one reply (multi-line aware)."""
        lines = [self.read_line()]
        first = lines[0]
        if len(first) >= 4 and first[3] == "-":
            code = first[:3]
            while True:
                line = self.read_line()
                lines.append(line)
                if line[:3] == code and (len(line) == 3 or line[3] == " "):
                    break
        return lines

    def closed(self, timeout=5.0):
        """True when the server closes the connection within the time."""
        self.sock.settimeout(timeout)
        try:
            while True:
                data = self.sock.recv(65536)
                if not data:
                    return True
        except (socket.timeout, TimeoutError):
            return False
        except OSError:
            return True

    def close(self):
        self.sock.close()
