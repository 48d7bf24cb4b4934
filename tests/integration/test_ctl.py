"""tessorftpctl and the service manager with the real installed programs:
registration switches, start/stop/status, control codes, account editing,
and what the control endpoint does with callers it must refuse."""
import ftplib
import os
import pty
import select
import shutil
import signal
import socket
import stat
import subprocess
import time
import unittest

from harness import ServiceTree, password_digest

SERVICE = "TessorFTP"


def kill_services_of(tree):
    """Ends any service process still running from this tree's bin folder."""
    program = os.path.join(tree.bin, "TessorFTPService")
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{pid}/exe") == program:
                os.kill(int(pid), signal.SIGKILL)
        except OSError:
            pass


class CtlCase(unittest.TestCase):
    accounts = (("demo", "demo", "demo"),)

    def setUp(self):
        self.tree = ServiceTree(accounts=self.accounts)
        self.addCleanup(self.tree.cleanup)
        self.addCleanup(kill_services_of, self.tree)
        self.addCleanup(lambda: self.tree.ctl("stop", timeout=30))

    # -- helpers ---------------------------------------------------------------
    def ctl(self, *args, input=None):
        return self.tree.ctl(*args, input=input)

    def ctl_ok(self, *args, input=None):
        r = self.ctl(*args, input=input)
        self.assertEqual(r.returncode, 0, f"tessorftpctl {args}: {r.stderr.decode()}")
        return r.stdout.decode()

    def ctl_fails(self, *args, input=None):
        r = self.ctl(*args, input=input)
        self.assertNotEqual(r.returncode, 0, f"tessorftpctl {args} succeeded: {r.stdout.decode()}")
        self.assertTrue(r.stderr.strip(), "a failure must say why on standard error")
        return r.stderr.decode()

    def service(self, *args, timeout=20):
        return subprocess.run([os.path.join(self.tree.bin, "TessorFTPService"), *args], env=self.tree.env(),
                              capture_output=True, timeout=timeout)

    def install(self):
        r = self.service("/install", "/silent")
        self.assertEqual(r.returncode, 0, r.stderr.decode())

    def install_and_start(self):
        self.install()
        self.assertEqual(self.ctl_ok("start").strip(), "running")

    def status(self):
        return self.ctl_ok("status").strip()

    def login_works(self, user, password):
        f = self.tree.ftp(user=None)
        try:
            f.login(user, password)
            return True
        except ftplib.error_perm:
            return False
        finally:
            f.close()

    def file_lines(self, name):
        with open(os.path.join(self.tree.etc, name), "rb") as f:
            return f.read().decode().split("\r\n")[:-1]

    def socket_path(self):
        return os.path.join(self.tree.scm, SERVICE + ".sock")

    def raw_request(self, data, timeout=5):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(timeout)
            s.connect(self.socket_path())
            try:
                s.sendall(data)
            except OSError:
                pass   # a refusal may come before the request is taken
            reply = b""
            try:
                while not reply.endswith(b"\n"):
                    chunk = s.recv(512)
                    if not chunk:
                        break
                    reply += chunk
            except socket.timeout:
                pass
            return reply


class RegistrationTest(CtlCase):
    def test_switch_variants_register_and_unregister(self):
        variants = [
            (("/install",), ("/uninstall",), False),
            (("-INSTALL", "-silent"), ("-UNINSTALL", "-SILENT"), True),
            (("/Install", "/SILENT"), ("/UnInstall", "-Silent"), True),
            (("-install",), ("-uninstall",), False),
        ]
        record = os.path.join(self.tree.scm, SERVICE + ".service")
        for install, uninstall, silent in variants:
            with self.subTest(install=install):
                r = self.service(*install)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                self.assertEqual(r.stdout == b"", silent, r.stdout)
                with open(record) as f:
                    text = f.read()
                self.assertIn("name=TessorFTP\n", text)
                self.assertIn("display_name=TESSOR FTP Daemon\n", text)
                self.assertIn("start_type=manual\n", text)
                self.assertIn("program=" + os.path.join(self.tree.bin, "TessorFTPService") + "\n", text)
                self.assertEqual(self.status(), "stopped")

                r = self.service(*uninstall)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                self.assertEqual(r.stdout == b"", silent, r.stdout)
                self.assertFalse(os.path.exists(record))
                self.assertIn("not registered", self.ctl_fails("status"))

    def test_registration_failures_exit_1_with_a_message(self):
        self.install()
        r = self.service("/install", "/silent")
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"registered already", r.stderr)
        self.assertEqual(self.service("/uninstall").returncode, 0)
        r = self.service("/uninstall", "/silent")
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"not registered", r.stderr)

    def test_database_folder_is_created_when_missing(self):
        shutil.rmtree(self.tree.scm)
        self.install()
        self.assertTrue(os.path.isdir(self.tree.scm))
        self.assertEqual(stat.S_IMODE(os.stat(self.tree.scm).st_mode), 0o700)


class StartStopTest(CtlCase):
    def test_start_status_login_stop(self):
        self.install()
        self.assertEqual(self.status(), "stopped")
        self.assertEqual(self.ctl_ok("start").strip(), "running")
        self.assertEqual(self.status(), "running")
        self.assertTrue(self.login_works("demo", "demo"))
        self.assertEqual(stat.S_IMODE(os.stat(self.socket_path()).st_mode), 0o600)
        # Starting what runs, stopping what is stopped: nothing to do, no error.
        self.assertEqual(self.ctl_ok("start").strip(), "running")
        self.assertEqual(self.ctl_ok("stop").strip(), "stopped")
        self.assertEqual(self.status(), "stopped")
        self.assertEqual(self.ctl_ok("stop").strip(), "stopped")
        self.assertFalse(os.path.exists(self.socket_path()))
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", self.tree.port), timeout=2).close()
        log = self.tree.log_lines()
        self.assertIn("служба запущена", log)
        self.assertIn("служба остановлена", log)
        # And once more: a stopped service starts again.
        self.assertEqual(self.ctl_ok("start").strip(), "running")
        self.assertTrue(self.login_works("demo", "demo"))

    def test_failed_start_is_reported(self):
        self.install()
        os.remove(os.path.join(self.tree.etc, "pas.ini"))
        err = self.ctl_fails("start")
        self.assertIn("did not start", err)
        self.assertEqual(self.status(), "stopped")
        self.assertIsNotNone(self.tree.wait_log(lambda l: l == "ошибка. не удалось загрузить файл конфигурации"))

    def test_start_needs_registration(self):
        self.assertIn("not registered", self.ctl_fails("start"))

    def test_foreground_service_is_controlled_too(self):
        # As under systemd: the service runs in the foreground, ctl talks to it.
        self.install()
        self.tree.start()
        self.assertEqual(self.status(), "running")
        r = self.service(timeout=10)
        self.assertEqual(r.returncode, 1, "a second instance must not start")
        self.assertIn(b"running already", r.stderr)
        self.assertEqual(self.ctl_ok("stop").strip(), "stopped")
        self.assertEqual(self.tree.proc.wait(timeout=10), 0)

    def test_sigterm_stops_cleanly(self):
        self.install()
        self.tree.start()
        self.tree.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.tree.proc.wait(timeout=10), 0)
        self.assertEqual(self.status(), "stopped")
        self.assertFalse(os.path.exists(self.socket_path()))
        self.assertIsNotNone(self.tree.wait_log(lambda l: l == "служба остановлена"))


class ControlTest(CtlCase):
    def test_controls_to_a_stopped_service_fail(self):
        self.install()
        for args in (("reload",), ("connections",), ("kick", "demo 127.0.0.1"), ("control", "200")):
            with self.subTest(args=args):
                self.assertIn("not running", self.ctl_fails(*args))

    def test_control_code_validation(self):
        self.install_and_start()
        for code in ("127", "256", "0", "-135", "13a", "", "1350"):
            with self.subTest(code=code):
                self.assertEqual(self.ctl("control", code).returncode, 2)
        self.ctl_ok("control", "200")
        self.assertIsNotNone(self.tree.wait_log(lambda l: l == "Получено неизвестное сообщение с кодом 200"))

    def test_connections_and_kick(self):
        self.install_and_start()
        logged = self.tree.raw()
        self.assertEqual(logged.cmd("USER demo")[0][:3], "331")
        self.assertEqual(logged.cmd("PASS demo")[-1][:3], "230")
        anonymous = self.tree.raw()
        lines = self.ctl_ok("connections").splitlines()
        self.assertEqual(sorted(lines), sorted(["demo 127.0.0.1", " 127.0.0.1"]))

        self.ctl_ok("kick", "demo 127.0.0.1")
        self.assertTrue(logged.closed(timeout=5))
        self.assertEqual(self.file_lines("message.txt"), ["demo 127.0.0.1"])
        self.assertEqual(anonymous.cmd("NOOP")[0][:3], "200")
        self.assertEqual(self.ctl_ok("connections").splitlines(), [" 127.0.0.1"])
        anonymous.close()
        logged.close()

    def test_reload_takes_new_accounts(self):
        self.install_and_start()
        self.ctl_ok("user", "add", "anna", input=b"s3cret\n")
        self.assertFalse(self.login_works("anna", "s3cret"), "the running service sees it after reload only")
        self.ctl_ok("reload")
        self.assertTrue(self.login_works("anna", "s3cret"))
        self.assertIsNotNone(self.tree.wait_log(lambda l: l == "Получено сообщение: обновление конфигурации"))


class UserTest(CtlCase):
    accounts = (("demo", "demo", "demo"), ("ivan", "pw", "shared/ivan"))

    def test_list(self):
        self.assertEqual(self.ctl_ok("user", "list"), "demo\tdemo\nivan\tshared/ivan\n")

    def test_add_with_password_from_stdin(self):
        out = self.ctl_ok("user", "add", "anna", input=b"s3cret\r\n")
        self.assertIn("anna", out)
        self.assertEqual(self.file_lines("users.ini"), ["demo", "ivan", "anna"])
        self.assertEqual(self.file_lines("folders.ini"), ["demo", "shared/ivan", "anna"])
        self.assertEqual(self.file_lines("pas.ini")[2], password_digest(b"s3cret"))
        self.assertTrue(os.path.isdir(self.tree.home_path("anna")))
        self.install_and_start()
        self.assertTrue(self.login_works("anna", "s3cret"))

    def test_add_options(self):
        self.ctl_ok("user", "add", "bob", "--no-password")
        self.ctl_ok("user", "add", "--folder", "team/carl", "carl", input=b"x\n")
        self.ctl_ok("user", "add", "dora", "--folder=", input=b"\n")   # empty password, whole home
        self.assertEqual(self.file_lines("users.ini"), ["demo", "ivan", "bob", "carl", "dora"])
        self.assertEqual(self.file_lines("folders.ini"), ["demo", "shared/ivan", "bob", "team/carl", ""])
        self.assertEqual(self.file_lines("pas.ini")[2:], ["NO_PASSWORD", password_digest(b"x"), password_digest(b"")])
        self.install_and_start()
        self.assertFalse(self.login_works("bob", ""))
        self.assertTrue(self.login_works("carl", "x"))

    def test_passwd(self):
        self.ctl_ok("user", "passwd", "demo", input=b"new-one\n")
        self.assertEqual(self.file_lines("pas.ini")[0], password_digest(b"new-one"))
        self.assertEqual(self.file_lines("pas.ini")[1], password_digest(b"pw"))
        self.install_and_start()
        self.assertFalse(self.login_works("demo", "demo"))
        self.assertTrue(self.login_works("demo", "new-one"))
        self.assertIn("no account", self.ctl_fails("user", "passwd", "nobody-here", input=b"x\n"))

    def test_del_keeps_the_home_folder(self):
        self.install_and_start()
        self.assertTrue(self.login_works("demo", "demo"))
        self.ctl_ok("user", "del", "demo")
        self.assertEqual(self.ctl_ok("user", "list"), "ivan\tshared/ivan\n")
        self.assertEqual(self.file_lines("pas.ini"), [password_digest(b"pw")])
        self.assertTrue(os.path.isdir(self.tree.home_path("demo")))
        self.ctl_ok("reload")
        self.assertFalse(self.login_works("demo", "demo"))
        self.assertTrue(self.login_works("ivan", "pw"))
        self.assertIn("no account", self.ctl_fails("user", "del", "demo"))

    def test_refusals_leave_the_files_alone(self):
        before = [self.file_lines(n) for n in ("users.ini", "folders.ini", "pas.ini")]
        cases = [
            (("user", "add", ""), b"x\n"),
            (("user", "add", "a\nb"), b"x\n"),
            (("user", "add", "a\rb"), b"x\n"),
            (("user", "add", "ok", "--folder", "x\ny"), b"x\n"),
            (("user", "add", "demo"), b"x\n"),            # exists already
            (("user", "add", "nopw"), b""),               # no password on stdin
            (("user", "add", "long"), b"x" * 5000 + b"\n"),
            (("user", "add"), b""),
            (("user", "add", "a", "b"), b""),
            (("user", "add", "a", "--bogus"), b""),
            (("user", "passwd", ""), b"x\n"),
            (("user", "del"), b""),
            (("user", "frobnicate"), b""),
            (("user",), b""),
            (("bogus",), b""),
            ((), b""),
        ]
        for args, data in cases:
            with self.subTest(args=args):
                self.ctl_fails(*args, input=data)
        self.assertEqual([self.file_lines(n) for n in ("users.ini", "folders.ini", "pas.ini")], before)

    def run_on_terminal(self, args, answers):
        """Runs tessorftpctl on a pseudo-terminal, answering each prompt in turn;
        returns (exit code, everything the terminal showed)."""
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(os.path.join(self.tree.bin, "tessorftpctl"), ["tessorftpctl", *args], self.tree.env())
        shown = b""
        pending = list(answers)
        deadline = time.time() + 15
        try:
            while time.time() < deadline:
                ready, _, _ = select.select([fd], [], [], 0.2)
                if ready:
                    try:
                        chunk = os.read(fd, 1024)
                    except OSError:
                        break   # the program has ended
                    if not chunk:
                        break
                    shown += chunk
                if pending and shown.endswith(b": "):
                    os.write(fd, pending.pop(0))
                    shown += b"<sent>"
            status = None
            while status is None and time.time() < deadline + 5:
                done, st = os.waitpid(pid, os.WNOHANG)
                if done:
                    status = st
                else:
                    time.sleep(0.05)
            if status is None:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                self.fail("tessorftpctl did not end; the terminal showed: " + shown.decode(errors="replace"))
        finally:
            os.close(fd)
        return os.waitstatus_to_exitcode(status), shown.decode(errors="replace")

    def test_password_on_a_terminal_is_asked_twice_without_echo(self):
        code, shown = self.run_on_terminal(["user", "add", "tina"], [b"t0p-secret\n", b"t0p-secret\n"])
        self.assertEqual(code, 0, shown)
        self.assertIn("New password: ", shown)
        self.assertIn("Repeat the password: ", shown)
        self.assertNotIn("t0p-secret", shown)
        self.assertEqual(self.file_lines("pas.ini")[2], password_digest(b"t0p-secret"))

        code, shown = self.run_on_terminal(["user", "passwd", "tina"], [b"one\n", b"two\n"])
        self.assertNotEqual(code, 0)
        self.assertIn("do not match", shown)
        self.assertEqual(self.file_lines("pas.ini")[2], password_digest(b"t0p-secret"))

    def test_inconsistent_files_are_not_edited(self):
        with open(os.path.join(self.tree.etc, "pas.ini"), "wb") as f:
            f.write(password_digest(b"demo").encode() + b"\r\n")
        self.assertIn("disagree", self.ctl_fails("user", "add", "anna", "--no-password"))
        self.assertEqual(self.file_lines("users.ini"), ["demo", "ivan"])


class EndpointTest(CtlCase):
    def test_garbage_is_refused_and_the_service_goes_on(self):
        self.install_and_start()
        cases = [b"HELLO\n", b"CONTROL 100\n", b"CONTROL 135 extra\n", b"\x00\xff\xfe\n", b"A" * 10000,
                 b"STOP now\n", b"\n" * 3000, b"CONTINUE\n"]
        for data in cases:
            with self.subTest(data=data[:16]):
                reply = self.raw_request(data)
                self.assertTrue(reply.startswith(b"ERR "), reply)
        # A caller that says nothing is dropped after a bounded wait.
        self.assertEqual(self.raw_request(b"", timeout=10), b"ERR request timed out\n")
        self.assertEqual(self.status(), "running")
        self.assertTrue(self.login_works("demo", "demo"))
        self.assertEqual(self.raw_request(b"STATUS\n"), b"OK running\n")

    def test_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to act as another user")
        setpriv = shutil.which("setpriv")
        if not setpriv:
            self.skipTest("setpriv is not available")
        probe = subprocess.run([setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "true"],
                               capture_output=True, timeout=10)
        if probe.returncode != 0:
            self.skipTest("cannot switch to uid 65534: " + probe.stderr.decode())
        self.install_and_start()
        as_nobody = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"]

        # The private folder keeps the other user out altogether.
        r = subprocess.run(as_nobody + [os.path.join(self.tree.bin, "tessorftpctl"), "stop"],
                           env=self.tree.env(), capture_output=True, timeout=20)
        self.assertNotEqual(r.returncode, 0)

        # Open the way to the socket: the credential check alone must refuse.
        for path in (self.tree.root, self.tree.scm):
            os.chmod(path, 0o711)
        os.chmod(self.tree.bin, 0o755)
        os.chmod(self.socket_path(), 0o666)
        script = ("import socket,sys\n"
                  "s=socket.socket(socket.AF_UNIX,socket.SOCK_STREAM);s.settimeout(5);s.connect(sys.argv[1])\n"
                  "try:\n s.sendall(sys.argv[2].encode())\nexcept OSError:\n pass\n"
                  "sys.stdout.write(s.recv(512).decode())\n")
        for request in ("STOP\n", "CONTROL 135\n", "STATUS\n"):
            with self.subTest(request=request):
                r = subprocess.run(as_nobody + ["python3", "-c", script, self.socket_path(), request],
                                   capture_output=True, timeout=20)
                self.assertEqual(r.stdout, b"ERR access denied\n", r.stderr)
        self.assertEqual(self.status(), "running")
        self.assertTrue(self.login_works("demo", "demo"))
        self.assertNotIn("Получено сообщение: обновление конфигурации", self.tree.log_lines())


if __name__ == "__main__":
    unittest.main()
