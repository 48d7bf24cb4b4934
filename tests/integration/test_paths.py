"""Path commands end to end: CWD, CDUP, PWD, MKD, RMD, DELE, RNFR/RNTO and
SIZE with their replies and the exact event-log lines of the file hooks, and
the home folder each account is confined to."""
import io
import os
import re
import time
import unittest

import harness


class PathTest(harness.ServiceTestCase):
    accounts = (("demo", "demo", "demo"), ("whole", "w", ""), ("deep", "d", "team/deep"),
                ("escaper", "e", "../etc"))
    tree_options = {"accounts": accounts}

    def login(self, user="demo", password="demo"):
        """A raw session and the handle number its log lines carry."""
        c = self.tree.raw()
        self.addCleanup(c.close)
        self.assertEqual(c.cmd("USER " + user)[0][:3], "331")
        self.assertEqual(c.cmd("PASS " + password)[-1][:3], "230")
        pattern = re.compile(r"вошел пользователь %s handle:(\d+) IP:127\.0\.0\.1$" % re.escape(user))
        lines = [m for m in self.tree.log_lines() if pattern.match(m)]
        self.assertTrue(lines)
        self.handle = pattern.match(lines[-1]).group(1)
        self.who = "пользователь %s handle:%s" % (user, self.handle)
        self.mark = len(self.tree.log_lines())
        return c

    def new_log(self, count, timeout=5.0):
        """The log lines written since the last call (waits for count of them)."""
        deadline = time.time() + timeout
        while len(self.tree.log_lines()) < self.mark + count and time.time() < deadline:
            time.sleep(0.05)
        lines = self.tree.log_lines()[self.mark:]
        self.mark += len(lines)
        return lines

    def home(self, *parts):
        return self.tree.home_path("demo", *parts)


class CurrentDirectory(PathTest):
    def test_cwd_to_a_missing_folder_succeeds_and_lists_empty(self):
        c = self.login()
        self.assertEqual(c.cmd("CWD /nowhere"), ["250 CWD Command successful."])
        self.assertEqual(self.new_log(1), [self.who + "  перешел в директорию /nowhere"])
        self.assertEqual(c.cmd("PWD"), ['257 "/nowhere" is working directory.'])
        self.assertFalse(os.path.exists(self.home("nowhere")))
        f = self.tree.ftp()
        self.addCleanup(f.close)
        f.cwd("/nowhere")
        self.assertEqual(f.nlst(), [])

    def test_pwd_texts_follow_cwd_and_cdup(self):
        c = self.login()
        steps = [
            ("PWD", ['257 "/" is working directory.']),
            ("CWD docs", ["250 CWD Command successful."]),
            ("XCWD more", ["250 XCWD Command successful."]),
            ("PWD", ['257 "/docs/more" is working directory.']),
            ("CWD ..", ["250 CWD Command successful."]),
            ("XPWD", ['257 "/docs/" is working directory.']),
            ("CDUP", ['250 "/" is working directory.']),
            ("CWD a\\b", ["250 CWD Command successful."]),
            ("PWD", ['257 "/a/b" is working directory.']),
            ("CWD /", ["250 CWD Command successful."]),
        ]
        for line, reply in steps:
            self.assertEqual(c.cmd(line), reply, line)
        self.assertEqual(self.new_log(6), [self.who + "  перешел в директорию " + p
                                           for p in ("/docs", "/docs/more", "/docs/", "/", "/a/b", "/")])

    def test_paths_resolve_against_the_current_directory(self):
        os.makedirs(self.home("sub"), exist_ok=True)
        with open(self.home("sub", "f.txt"), "wb") as f:
            f.write(b"12345")
        c = self.login()
        c.cmd("CWD /sub")
        self.mark = len(self.tree.log_lines())
        self.assertEqual(c.cmd("SIZE f.txt"), ["213 5"])
        self.assertEqual(self.new_log(1), [self.who + " запросил размер файла /sub/f.txt"])


class FolderCommands(PathTest):
    def test_mkd_and_rmd_log_their_outcome(self):
        c = self.login()
        self.assertEqual(c.cmd("MKD made/deeper"), ["257 Requested file action okay, completed."])
        self.assertTrue(os.path.isdir(self.home("made", "deeper")))
        self.assertEqual(c.cmd("RMD made/deeper"), ["250 Requested file action okay, completed."])
        self.assertEqual(c.cmd("RMD made/gone"), ["250 Requested file action okay, completed."])
        self.assertEqual(self.new_log(5), [
            self.who + " создал директорию /made/deeper",
            self.who + " пытается удалить директорию /made/deeper",
            self.who + " удалил директорию /made/deeper",
            self.who + " пытается удалить директорию /made/gone",
            self.who + " не смог директорию /made/gone",
        ])
        self.assertFalse(os.path.exists(self.home("made", "deeper")))

    def test_mkd_over_a_file_is_refused_with_the_command_code(self):
        with open(self.home("plain"), "wb") as f:
            f.write(b"x")
        c = self.login()
        self.assertEqual(c.cmd("MKD plain"), ["550 Unable to create directory"])
        self.assertEqual(c.cmd("XMKD plain/sub"), ["551 Unable to create directory"])
        self.assertEqual(self.new_log(2), [
            "ошибка при создании директории /plain пользователем demo handle:" + self.handle,
            "ошибка при создании директории /plain/sub пользователем demo handle:" + self.handle,
        ])
        self.assertTrue(os.path.isfile(self.home("plain")))

    def test_rmd_of_the_home_folder_leaves_it(self):
        c = self.login()
        self.assertEqual(c.cmd("RMD /"), ["250 Requested file action okay, completed."])
        self.assertEqual(self.new_log(2)[1], self.who + " не смог директорию /")
        self.assertTrue(os.path.isdir(self.home()))


class FileCommands(PathTest):
    def test_dele_logs_without_the_handle(self):
        with open(self.home("del.txt"), "wb") as f:
            f.write(b"x")
        c = self.login()
        self.assertEqual(c.cmd("DELE del.txt"), ["250 Requested file action okay, completed."])
        self.assertEqual(c.cmd("DELE del.txt"), ["250 Requested file action okay, completed."])
        self.assertEqual(self.new_log(4), [
            self.who + " пытается удалить файл /del.txt",
            "пользователь demo удалил файл /del.txt",
            self.who + " пытается удалить файл /del.txt",
            "пользователь demo не смог удалить /del.txt",
        ])

    def test_rename_logs_its_outcome(self):
        with open(self.home("from.txt"), "wb") as f:
            f.write(b"x")
        c = self.login()
        self.assertEqual(c.cmd("RNFR from.txt"), ["350 Requested file action pending further information."])
        self.assertEqual(c.cmd("RNTO to.txt"), ["250 Ok"])
        self.assertEqual(c.cmd("RNTO again.txt"), ["250 Ok"])   # RenameFrom is still from.txt, now gone
        self.assertEqual(self.new_log(4), [
            self.who + " пытается переименовать файл /from.txt новое имя: /to.txt",
            "файл успешно переименован",
            self.who + " пытается переименовать файл /from.txt новое имя: /again.txt",
            "ошибка при переименовании файла",
        ])
        self.assertTrue(os.path.isfile(self.home("to.txt")))

    def test_size_of_missing_file_and_folder(self):
        os.makedirs(self.home("folder"), exist_ok=True)
        c = self.login()
        for path in ("missing.txt", "folder"):
            self.assertEqual(c.cmd("SIZE " + path), ["550 Requested action aborted: local error in processing."])
        self.assertEqual(self.new_log(2), [self.who + " запросил размер файла /missing.txt",
                                           self.who + " запросил размер файла /folder"])

    def test_retr_of_a_missing_file_logs_it(self):
        c = self.login()
        c.cmd("PASV")
        self.assertEqual(c.cmd("RETR none.txt"), ["550 Requested action aborted: local error in processing."])
        self.assertEqual(self.new_log(2), [self.who + " пытается скачать с сервера файл /none.txt",
                                           self.who + " не смог скачать файл /none.txt"])

    def test_cyrillic_names_are_stored_as_sent(self):
        f = self.tree.ftp()
        self.addCleanup(f.close)
        f.storbinary("STOR файл.txt", io.BytesIO(b"data"))
        self.assertTrue(os.path.isfile(os.path.join(self.home().encode(), "файл.txt".encode())))
        self.assertIsNotNone(self.tree.wait_log(lambda m: m.endswith(" начал закачку на сервер файла /файл.txt")))


class HomeFolders(PathTest):
    def store(self, user, password, name, data):
        f = self.tree.ftp(user, password)
        self.addCleanup(f.close)
        f.storbinary("STOR " + name, io.BytesIO(data))

    def test_each_account_lands_in_its_own_folder(self):
        self.store("whole", "w", "at_top.txt", b"top")          # empty folder line: the whole home/
        self.store("deep", "d", "in_team.txt", b"team")         # a folder line with a sub-folder
        os.makedirs(os.path.join(self.tree.home, "etc"), exist_ok=True)
        self.store("escaper", "e", "stays.txt", b"inside")      # "../etc" cannot leave home/
        with open(os.path.join(self.tree.home, "at_top.txt"), "rb") as f:
            self.assertEqual(f.read(), b"top")
        with open(os.path.join(self.tree.home, "team", "deep", "in_team.txt"), "rb") as f:
            self.assertEqual(f.read(), b"team")
        with open(os.path.join(self.tree.home, "etc", "stays.txt"), "rb") as f:
            self.assertEqual(f.read(), b"inside")
        self.assertFalse(os.path.exists(os.path.join(self.tree.etc, "stays.txt")))


if __name__ == "__main__":
    unittest.main()
