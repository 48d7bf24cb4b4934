"""The event log of the real service line by line: for every client action
that reaches a hook, the exact lines it writes and their order; the shape of
a line on disk; the start failures with their lines and exit code; and the
log's behaviour when etc/ or log.txt go away while the service runs."""
import os
import re
import shutil
import socket
import subprocess
import threading
import time
import unittest

import harness


def write_file(path, data=b"x"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def data_socket(client):
    """PASV on the control connection and a connected data socket."""
    reply = client.cmd("PASV")[-1]
    m = re.search(r"\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)", reply)
    assert m, reply
    n = [int(x) for x in m.groups()]
    s = socket.create_connection(("%d.%d.%d.%d" % tuple(n[:4]), n[4] * 256 + n[5]), timeout=10)
    return s


def download(client, name):
    data = data_socket(client)
    first = client.cmd("RETR " + name)
    if first[0][:3] not in ("125", "150"):
        data.close()
        return first
    with data:
        while data.recv(65536):
            pass
    return client.read_reply()


def upload(client, name, payload=b"payload", command="STOR"):
    data = data_socket(client)
    first = client.cmd(command + " " + name)
    if first[0][:3] not in ("125", "150"):
        data.close()
        return first
    data.sendall(payload)
    data.close()
    return client.read_reply()


def listing(client, command):
    data = data_socket(client)
    first = client.cmd(command)
    with data:
        while data.recv(65536):
            pass
    return client.read_reply() if first[0][:3] in ("125", "150") else first


# One row per client action: the files it needs in the home folder of demo,
# what the client does, and the log lines it must write, in their order.
# In the lines {who} is "пользователь demo handle:H", {U} the user, {H} the
# handle, {T:name} the disk path of a file of demo and {TMP} a temporary file;
# a line beginning with "re:" is a pattern, any other is compared exactly.
CASES = (
    ("cwd to an existing folder", ["docs/a.txt"], lambda c: c.cmd("CWD docs"),
     ["{who}  перешел в директорию /docs"]),
    ("cwd to a missing folder", [], lambda c: c.cmd("CWD /no/such"),
     ["{who}  перешел в директорию /no/such"]),
    ("size of a file", ["s.txt"], lambda c: c.cmd("SIZE s.txt"),
     ["{who} запросил размер файла /s.txt"]),
    ("list of a folder", ["l/a.txt"], lambda c: listing(c, "LIST l"),
     ["{who} запросил LIST /l/"]),
    ("dele done", ["d.txt"], lambda c: c.cmd("DELE d.txt"),
     ["{who} пытается удалить файл /d.txt", "пользователь {U} удалил файл /d.txt"]),
    ("dele failed", [], lambda c: c.cmd("DELE none.txt"),
     ["{who} пытается удалить файл /none.txt", "пользователь {U} не смог удалить /none.txt"]),
    ("mkd done", [], lambda c: c.cmd("MKD made"),
     ["{who} создал директорию /made"]),
    ("mkd failed", ["m.txt"], lambda c: c.cmd("MKD m.txt"),
     ["ошибка при создании директории /m.txt пользователем {U} handle:{H}"]),
    ("rmd done", ["empty/"], lambda c: c.cmd("RMD empty"),
     ["{who} пытается удалить директорию /empty", "{who} удалил директорию /empty"]),
    ("rmd failed", ["full/f.txt"], lambda c: c.cmd("RMD full"),
     ["{who} пытается удалить директорию /full", "{who} не смог директорию /full"]),
    ("retr done", ["r.txt"], lambda c: download(c, "r.txt"),
     ["{who} пытается скачать с сервера файл /r.txt", "{who} начал скачивание файла /r.txt"]),
    ("retr of a missing file", [], lambda c: download(c, "gone.txt"),
     ["{who} пытается скачать с сервера файл /gone.txt", "{who} не смог скачать файл /gone.txt"]),
    ("stor committed", [], lambda c: upload(c, "u.txt"),
     ["{who} пытается закачать на сервер файл /u.txt", "{who} начал закачку на сервер файла /u.txt",
      "загружен файл {T:u.txt}"]),
    ("stor into a missing folder", [], lambda c: upload(c, "nodir/u.txt"),
     ["{who} пытается закачать на сервер файл /nodir/u.txt",
      "{who} начал закачку на сервер файла /nodir/u.txt",
      "re:не удалось переименовать временный файл {TMP} в оригинальный {T:nodir/u.txt}"]),
    ("stor without a data connection", ["k.txt"],
     lambda c: (c.cmd("PORT 127,0,0,1,%d,%d" % divmod(harness.free_port(), 256)), c.cmd("STOR k.txt"),
                c.read_reply()),
     ["{who} пытается закачать на сервер файл /k.txt", "{who} начал закачку на сервер файла /k.txt",
      "обрыв при передаче файла {T:k.txt}"]),
    ("appe onto an existing file", ["ap.txt"], lambda c: upload(c, "ap.txt", command="APPE"),
     ["{who} пытается закачать на сервер файл /ap.txt", "{who} начал закачку на сервер файла /ap.txt",
      "загружен файл {T:ap.txt}"]),
    ("rename done", ["from.txt"], lambda c: (c.cmd("RNFR from.txt"), c.cmd("RNTO to.txt")),
     ["{who} пытается переименовать файл /from.txt новое имя: /to.txt", "файл успешно переименован"]),
    ("rename onto an existing name", ["one.txt", "two.txt"],
     lambda c: (c.cmd("RNFR one.txt"), c.cmd("RNTO two.txt")),
     ["{who} пытается переименовать файл /one.txt новое имя: /two.txt", "ошибка при переименовании файла"]),
    ("mlst", ["ml.txt"], lambda c: c.cmd("MLST ml.txt"), ["SMLST - не реализовано"]),
    ("stat", [], lambda c: c.cmd("STAT"), ["Stat - не реализовано"]),
    ("site chgrp", ["g.txt"], lambda c: c.cmd("SITE CHGRP staff g.txt"), ["SSiteCHGRP - не реализовано"]),
    ("comb", ["p1", "p2"], lambda c: c.cmd('COMB "t" "p1" "p2"'), ["OnCombineFiles - не реализовано"]),
    ("quit", [], lambda c: c.cmd("QUIT"), ["пользователь {U} handle:{H} вышел"]),
)


class LogLineBase(unittest.TestCase):
    user = "demo"

    def make_tree(self, **kwargs):
        tree = harness.ServiceTree(**kwargs)
        self.addCleanup(tree.cleanup)
        return tree

    def login(self, tree):
        """A raw session of demo and the handle its accept line shows."""
        before = len(tree.log_lines())
        c = tree.raw()
        self.addCleanup(c.close)
        self.assertEqual(c.cmd("USER demo")[0][:3], "331")
        self.assertEqual(c.cmd("PASS demo")[-1][:3], "230")
        new = tree.log_lines()[before:]
        self.assertEqual(len(new), 1, new)
        m = re.fullmatch(r"вошел пользователь demo handle:(\d+) IP:127\.0\.0\.1", new[0])
        self.assertIsNotNone(m, new)
        return c, m.group(1)

    def expand(self, tree, line, handle):
        disk = lambda name: os.path.join(tree.bin, "..", "home", "demo", name)
        is_pattern = line.startswith("re:")
        esc = re.escape if is_pattern else (lambda s: s)
        text = line[3:] if is_pattern else line
        text = text.replace("{who}", esc("пользователь demo handle:" + handle))
        text = text.replace("{U}", esc("demo")).replace("{H}", esc(handle))
        text = re.sub(r"\{T:([^}]*)\}", lambda m: esc(disk(m.group(1))), text)
        text = text.replace("{TMP}", re.escape(os.path.join(tree.bin, "..", "tmp", "")) + r"\d{8,40}")
        return re.compile(r"\A" + text + r"\Z") if is_pattern else text

    def assertLines(self, actual, expected):
        self.assertEqual(len(actual), len(expected), actual)
        for got, want in zip(actual, expected):
            if isinstance(want, str):
                self.assertEqual(got, want)
            else:
                self.assertRegex(got, want)


class HookLines(LogLineBase, harness.ServiceTestCase):
    """Every hook line with the real service, one fresh session per row."""

    def test_each_action_writes_exactly_its_lines_in_order(self):
        tree = self.tree
        for name, files, action, expected in CASES:
            with self.subTest(name):
                for f in files:
                    path = tree.home_path("demo", f)
                    if f.endswith("/"):
                        os.makedirs(path, exist_ok=True)
                    else:
                        write_file(path)
                c, handle = self.login(tree)
                mark = len(tree.log_lines())
                action(c)
                want = [self.expand(tree, line, handle) for line in expected]
                # Every line is written before the final reply; wait briefly all the same.
                deadline = time.time() + 5
                while len(tree.log_lines()) < mark + len(want) and time.time() < deadline:
                    time.sleep(0.05)
                time.sleep(0.1)
                self.assertLines(tree.log_lines()[mark:], want)
                c.close()

    def new_lines(self, mark, count):
        deadline = time.time() + 5
        while len(self.tree.log_lines()) < mark + count and time.time() < deadline:
            time.sleep(0.05)
        time.sleep(0.1)
        return self.tree.log_lines()[mark:]

    def test_download_that_cannot_open_its_file(self):
        # A write-only kernel file refuses reading even to root.
        target = "/proc/sys/vm/drop_caches"
        try:
            os.close(os.open(target, os.O_RDONLY | os.O_NONBLOCK))
            self.skipTest(target + " is readable here")
        except OSError:
            pass
        link = self.tree.home_path("demo", "wo.bin")
        if not os.path.islink(link):
            os.symlink(target, link)
        c, handle = self.login(self.tree)
        mark = len(self.tree.log_lines())
        reply = download(c, "wo.bin")
        self.assertEqual(reply[0][:3], "550", reply)
        self.assertLines(self.new_lines(mark, 3), [
            "пользователь demo handle:%s пытается скачать с сервера файл /wo.bin" % handle,
            "внутренняя ошибка загрузки файла  /wo.bin handle:%s" % handle,
            re.compile(r"\Aexception:  \S")])

    def test_upload_onto_a_file_being_downloaded(self):
        path = self.tree.home_path("demo", "busy.bin")
        write_file(path, b"b" * (48 * 1024 * 1024))
        reader, _ = self.login(self.tree)
        data = data_socket(reader)
        self.assertEqual(reader.cmd("TYPE I")[0][:3], "200")
        self.assertEqual(reader.cmd("RETR busy.bin")[0][:3], "150")
        data.recv(65536)   # then stop reading: the download stays open
        c, handle = self.login(self.tree)
        mark = len(self.tree.log_lines())
        upload(c, "busy.bin", b"new")
        disk = os.path.join(self.tree.bin, "..", "home", "demo", "busy.bin")
        tmp = re.escape(os.path.join(self.tree.bin, "..", "tmp", "")) + r"\d{8,40}"
        who = "пользователь demo handle:" + handle
        self.assertLines(self.new_lines(mark, 4), [
            who + " пытается закачать на сервер файл /busy.bin",
            who + " начал закачку на сервер файла /busy.bin",
            "не удалось удалить старый файл " + disk,
            re.compile(r"\Aне удалось переименовать временный файл %s в оригинальный %s\Z" % (tmp, re.escape(disk)))])
        data.close()
        reader.close()
        self.assertEqual(os.path.getsize(path), 48 * 1024 * 1024)

    def test_line_on_disk_is_date_time_three_spaces_message_crlf(self):
        c, handle = self.login(self.tree)
        c.cmd("CWD /shape")
        with open(os.path.join(self.tree.etc, "log.txt"), "rb") as f:
            data = f.read()
        self.assertTrue(data.endswith(b"\r\n"))
        for raw in data.split(b"\r\n")[:-1]:
            self.assertRegex(raw, rb"\A\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d   \S")
        want = ("пользователь demo handle:%s  перешел в директорию /shape" % handle).encode()
        self.assertTrue(data.split(b"\r\n")[-2].endswith(b"   " + want), data[-200:])

    def test_concurrent_sessions_write_whole_lines(self):
        sessions = [self.login(self.tree) for _ in range(4)]
        mark = len(self.tree.log_lines())

        def work(client):
            for i in range(25):
                client.cmd("CWD /c%d" % i)

        threads = [threading.Thread(target=work, args=(c,)) for c, _ in sessions]
        for t in threads:
            t.start()
        for t in threads:
            t.join(30)
        lines = self.tree.log_lines()[mark:]
        self.assertEqual(len(lines), 100, lines)
        for line in lines:
            self.assertRegex(line, r"\Aпользователь demo handle:\d+  перешел в директорию /c\d+\Z")
        for _, handle in sessions:
            mine = [l for l in lines if l.startswith("пользователь demo handle:%s " % handle)]
            self.assertEqual(mine, ["пользователь demo handle:%s  перешел в директорию /c%d" % (handle, i)
                                    for i in range(25)])


class UploadThatCannotStart(LogLineBase):
    def test_missing_tmp_folder_logs_the_failed_upload_and_the_error(self):
        tree = self.make_tree()
        tree.start()
        shutil.rmtree(tree.tmp)
        c, handle = self.login(tree)
        mark = len(tree.log_lines())
        reply = upload(c, "t.txt")
        self.assertNotIn(reply[0][:3], ("125", "150", "226"), reply)
        who = "пользователь demo handle:" + handle
        self.assertLines(tree.log_lines()[mark:], [
            who + " пытается закачать на сервер файл /t.txt",
            who + " не смог закачать на сервер файл /t.txt",
            re.compile(r"\Aexception:  \S")])
        self.assertFalse(os.path.exists(tree.home_path("demo", "t.txt")))


class LogFileComesAndGoes(LogLineBase):
    def test_without_etc_every_hook_works_and_nothing_is_logged(self):
        tree = self.make_tree()
        tree.start()
        c, _ = self.login(tree)
        shutil.rmtree(tree.etc)
        self.assertEqual(c.cmd("CWD /")[0][:3], "250")
        self.assertEqual(c.cmd("MKD made")[0][:3], "257")
        self.assertEqual(upload(c, "up.txt")[0][:3], "226")
        self.assertEqual(download(c, "up.txt")[0][:3], "226")
        self.assertEqual(c.cmd("DELE up.txt")[0][:3], "250")
        self.assertEqual(c.cmd("QUIT")[0][:3], "221")
        self.assertFalse(os.path.exists(tree.etc))
        self.assertFalse(os.path.exists(tree.home_path("demo", "up.txt")))
        self.assertTrue(os.path.isdir(tree.home_path("demo", "made")))


class CarriageReturnInAUserName(LogLineBase):
    """A lone CR stays inside a command line, so a client can put one into its
    user name; it must neither split a log line nor a connection entry."""

    def test_log_line_and_connection_entry_stay_one_line_and_kickable(self):
        tree = self.make_tree()
        install = subprocess.run([os.path.join(tree.bin, "TessorFTPService"), "/install", "/silent"],
                                 env=tree.env(), capture_output=True, timeout=20)
        self.assertEqual(install.returncode, 0, install.stderr)
        tree.start()
        forger = tree.raw()
        self.addCleanup(forger.close)
        forger.cmd("USER x\r01.01.2000 00:00:00   служба остановлена")
        forger.cmd("PASS y")
        with open(os.path.join(tree.etc, "log.txt"), "rb") as f:
            data = f.read()
        self.assertEqual(data.count(b"\r"), data.count(b"\r\n"), data)
        self.assertEqual(len(tree.log_lines()), 2, tree.log_lines())

        self.assertEqual(tree.ctl("connections").returncode, 0)
        with open(os.path.join(tree.etc, "message.txt"), "rb") as f:
            entries = f.read().split(b"\r\n")[:-1]
        self.assertEqual(len(entries), 1, entries)
        self.assertNotIn(b"\r", entries[0])
        self.assertEqual(tree.ctl("kick", entries[0].decode()).returncode, 0)
        self.assertTrue(forger.closed())


class StartFailures(LogLineBase):
    """Each failing start ends the process with exit code 1 and its own lines."""

    def test_failure_rows(self):
        def no_users(tree):
            os.remove(os.path.join(tree.etc, "users.ini"))

        def all_accounts_missing(tree):
            for name in ("users.ini", "folders.ini", "pas.ini"):
                os.remove(os.path.join(tree.etc, name))

        config = "ошибка. не удалось загрузить файл конфигурации"
        exc = lambda name: re.compile(r"\Aexception:  .*%s" % re.escape(name))
        rows = (
            ("users.ini missing", no_users, {}, [exc("users.ini"), config]),
            ("every account file missing", all_accounts_missing, {},
             [exc("users.ini"), exc("folders.ini"), exc("pas.ini"), config]),
            ("min above max", None, {"min": "2000", "max": "1000"}, []),
            ("min without max", None, {"min": "2000"}, []),
        )
        for name, spoil, bounds, expected in rows:
            with self.subTest(name):
                tree = self.make_tree(bounds=bounds)
                if spoil:
                    spoil(tree)
                self.assertEqual(tree.start(expect_running=False), 1, tree.output())
                self.assertLines(tree.log_lines(), expected)

    def test_busy_port(self):
        tree = self.make_tree()
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as busy:
            busy.bind(("127.0.0.1", tree.port))
            busy.listen(1)
            self.assertEqual(tree.start(expect_running=False), 1, tree.output())
        self.assertLines(tree.log_lines(), ["ошибка. возможная причина: порт занят",
                                            re.compile(r"\Aexception:  \S")])


if __name__ == "__main__":
    unittest.main()
