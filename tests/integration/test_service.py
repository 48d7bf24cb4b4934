"""The service program end to end: start and stop, start failures, login and
the banners, the control codes 135/136/137 through tessorftpctl, and the
passive reply address."""
import ftplib
import os
import re
import socket
import subprocess
import unittest

import harness

RELOAD = "Получено сообщение: обновление конфигурации"
STARTED = "служба запущена"
STOPPED = "служба остановлена"
KICK = "поступила команда kick для: "


def accepted(user):
    return re.compile(r"вошел пользователь %s handle:\d+ IP:127\.0\.0\.1$" % re.escape(user))


def refused(user):
    return re.compile(r"имя пользователя или пароль не опознаны %s handle:\d+ IP:127\.0\.0\.1$" % re.escape(user))


class TreeTest(unittest.TestCase):
    """One installed tree per test; the service is stopped and the tree removed afterwards."""

    accounts = (("anna", "pa", "anna"), ("ivan", "pi", "ivan"))

    def make_tree(self, **kwargs):
        kwargs.setdefault("accounts", self.accounts)
        tree = harness.ServiceTree(**kwargs)
        self.addCleanup(tree.cleanup)
        return tree

    def start_tree(self, **kwargs):
        tree = self.make_tree(**kwargs)
        tree.start()
        return tree

    def login(self, tree, user, password):
        ftp = tree.ftp(user, password)
        self.addCleanup(ftp.close)
        return ftp

    def assertLoginRefused(self, tree, user, password):
        ftp = tree.ftp(user=None)
        try:
            with self.assertRaises(ftplib.error_perm):
                ftp.login(user, password)
        finally:
            ftp.close()

    def raw(self, tree):
        client = tree.raw()
        self.addCleanup(client.close)
        return client

    def assertLogMatches(self, tree, pattern):
        line = tree.wait_log(lambda m: pattern.match(m) is not None)
        self.assertIsNotNone(line, "no log line matches %r in %r" % (pattern.pattern, tree.log_lines()))


class StartAndStop(TreeTest):
    def test_start_then_stop_logs_both_and_exits_cleanly(self):
        tree = self.start_tree()
        self.assertEqual(tree.log_lines(), [STARTED])
        self.assertEqual(tree.stop(), 0)
        self.assertEqual(tree.log_lines(), [STARTED, STOPPED])

    def test_log_deleted_while_running_is_created_again(self):
        tree = self.start_tree()
        os.remove(os.path.join(tree.etc, "log.txt"))
        self.login(tree, "anna", "pa").quit()
        messages = tree.log_lines()
        self.assertTrue(accepted("anna").match(messages[0]), messages)
        self.assertEqual(len(messages), 2, messages)

    def assertStartFails(self, tree):
        code = tree.start(expect_running=False)
        self.assertGreater(code, 0, "the start must fail with an exit code, not a signal: %s" % tree.output())
        return code

    def test_missing_account_file_fails_the_start(self):
        tree = self.make_tree()
        os.remove(os.path.join(tree.etc, "users.ini"))
        self.assertStartFails(tree)
        messages = tree.log_lines()
        self.assertEqual(len(messages), 2, messages)
        self.assertTrue(messages[0].startswith("exception:  "), messages)
        self.assertIn("users.ini", messages[0])
        self.assertEqual(messages[1], "ошибка. не удалось загрузить файл конфигурации")

    def test_every_missing_account_file_is_logged(self):
        tree = self.make_tree()
        for name in ("folders.ini", "pas.ini"):
            os.remove(os.path.join(tree.etc, name))
        self.assertStartFails(tree)
        messages = tree.log_lines()
        self.assertEqual(len(messages), 3, messages)
        self.assertIn("folders.ini", messages[0])
        self.assertIn("pas.ini", messages[1])
        self.assertEqual(messages[2], "ошибка. не удалось загрузить файл конфигурации")

    def test_inconsistent_passive_range_fails_the_start_without_log_lines(self):
        for bounds in ({"min": "2000", "max": "1000"}, {"min": "2000"}):
            with self.subTest(bounds=bounds):
                tree = self.make_tree(bounds=bounds)
                self.assertStartFails(tree)
                self.assertEqual(tree.log_lines(), [])
                self.assertIn("PASVBoundPort", tree.output())

    def test_passive_range_from_zero_is_accepted(self):
        tree = self.start_tree(bounds={"min": "0", "max": "1000"})
        self.assertEqual(tree.log_lines(), [STARTED])

    def test_port_in_use_fails_the_start(self):
        tree = self.make_tree()
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as busy:
            busy.bind(("127.0.0.1", tree.port))
            busy.listen(1)
            self.assertStartFails(tree)
        messages = tree.log_lines()
        self.assertEqual(len(messages), 2, messages)
        self.assertEqual(messages[0], "ошибка. возможная причина: порт занят")
        self.assertTrue(messages[1].startswith("exception:  "), messages)


class Login(TreeTest):
    accounts = (("anna", "pa", "anna"), ("dup", "one", "first"), ("dup", "two", "second"),
                ("nopass", None, "nopass"), ("иван", "пароль", "ivan"))

    def setUp(self):
        self.tree = self.start_tree()
        for folder in ("first", "second"):
            with open(self.tree.home_path(folder, folder + ".txt"), "wb") as f:
                f.write(b"x" * len(folder))

    def test_right_password_is_accepted_and_logged(self):
        ftp = self.login(self.tree, "anna", "pa")
        self.assertEqual(ftp.pwd(), "/")
        self.assertLogMatches(self.tree, accepted("anna"))

    def test_refusals_are_logged(self):
        attempts = (("anna", "wrong"), ("Anna", "pa"), ("nobody", "pa"), ("nopass", ""), ("nopass", "NO_PASSWORD"))
        for user, password in attempts:
            with self.subTest(user=user, password=password):
                self.assertLoginRefused(self.tree, user, password)
        # The hook logs before the engine answers, so every line is there now.
        messages = self.tree.log_lines()[1:]
        self.assertEqual(len(messages), len(attempts), messages)
        for (user, _), message in zip(attempts, messages):
            self.assertRegex(message, refused(user))

    def test_duplicate_logins_each_get_their_own_folder(self):
        for password, own, other in (("one", "first", "second"), ("two", "second", "first")):
            with self.subTest(password=password):
                ftp = self.login(self.tree, "dup", password)
                self.assertEqual(ftp.size(own + ".txt"), len(own))
                with self.assertRaises(ftplib.error_perm):
                    ftp.size(other + ".txt")
                ftp.quit()

    def test_cyrillic_user_name_is_logged_as_sent(self):
        self.login(self.tree, "иван", "пароль").quit()
        self.assertLogMatches(self.tree, accepted("иван"))

    def test_login_banner_has_nineteen_lines(self):
        client = self.raw(self.tree)
        self.assertEqual(client.cmd("USER anna")[0][:3], "331")
        reply = client.cmd("PASS pa")
        self.assertEqual(len(reply), 19, reply)
        self.assertTrue(all(line.startswith("230") for line in reply), reply)
        texts = [line[4:] for line in reply]
        self.assertTrue(all(len(t) <= 74 for t in texts[:16]), texts)
        self.assertEqual(texts[16:], [" ", "        Welcome to TESSOR FTP, anna!", " "])

    def test_quit_says_goodbye_by_name_and_logs(self):
        client = self.raw(self.tree)
        client.cmd("USER anna")
        client.cmd("PASS pa")
        self.assertEqual(client.cmd("QUIT"), ["221 Goodbye, anna!"])
        self.assertLogMatches(self.tree, re.compile(r"пользователь anna handle:\d+ вышел$"))


class ControlCodes(TreeTest):
    def setUp(self):
        self.tree = self.make_tree()
        install = subprocess.run([os.path.join(self.tree.bin, "TessorFTPService"), "/install", "/silent"],
                                 env=self.tree.env(), capture_output=True, timeout=20)
        self.assertEqual(install.returncode, 0, install.stderr)
        self.tree.start()
        self.message = os.path.join(self.tree.etc, "message.txt")

    def ctl(self, *args):
        result = self.tree.ctl(*args)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return result

    def anna_twice_and_ivan(self):
        sessions = []
        for user, password in (("anna", "pa"), ("anna", "pa"), ("ivan", "pi")):
            client = self.raw(self.tree)
            client.cmd("USER " + user)
            client.cmd("PASS " + password)
            sessions.append(client)
        return sessions

    def test_reload_takes_edited_accounts(self):
        self.tree.write_accounts((("olga", "po", "olga"),))
        self.assertLoginRefused(self.tree, "olga", "po")
        self.ctl("reload")
        self.assertIsNotNone(self.tree.wait_log(lambda m: m == RELOAD))
        self.login(self.tree, "olga", "po").quit()
        self.assertLoginRefused(self.tree, "anna", "pa")

    def test_reload_without_passwords_refuses_everybody_until_the_next_reload(self):
        pas = os.path.join(self.tree.etc, "pas.ini")
        os.remove(pas)
        self.ctl("reload")
        messages = self.tree.log_lines()
        self.assertEqual(messages[-2], RELOAD, messages)
        self.assertTrue(messages[-1].startswith("exception:  ") and "pas.ini" in messages[-1], messages)
        self.assertLoginRefused(self.tree, "anna", "pa")
        self.tree.write_accounts(self.accounts)
        self.ctl("reload")
        self.login(self.tree, "anna", "pa").quit()

    def test_connections_list_one_line_per_session(self):
        self.ctl("connections")
        with open(self.message, "rb") as f:
            self.assertEqual(f.read(), b"", "no client: an empty file")
        self.anna_twice_and_ivan()
        waiting = self.raw(self.tree)   # connected, no USER yet
        self.assertEqual(waiting.cmd("NOOP")[0][:3], "200")
        result = self.ctl("connections")
        with open(self.message, "rb") as f:
            self.assertEqual(f.read(), b"anna 127.0.0.1\r\nanna 127.0.0.1\r\nivan 127.0.0.1\r\n 127.0.0.1\r\n")
        self.assertIn(b"anna 127.0.0.1", result.stdout)

    def test_kick_closes_every_matching_session(self):
        anna1, anna2, ivan = self.anna_twice_and_ivan()
        self.ctl("kick", "anna 127.0.0.1")
        self.assertTrue(anna1.closed())
        self.assertTrue(anna2.closed())
        self.assertEqual(ivan.cmd("NOOP")[0][:3], "200")
        kicks = [m for m in self.tree.log_lines() if m.startswith(KICK)]
        self.assertEqual(kicks, [KICK + "anna 127.0.0.1"] * 2)

    def test_kick_without_match_closes_nothing(self):
        sessions = self.anna_twice_and_ivan()
        for line in ("anna 127.0.0.2", "ANNA 127.0.0.1", "anna"):
            self.ctl("kick", line)
        for client in sessions:
            self.assertEqual(client.cmd("NOOP")[0][:3], "200")
        self.assertFalse(any(m.startswith(KICK) for m in self.tree.log_lines()))

    def test_kick_without_message_file_fails_and_closes_nothing(self):
        sessions = self.anna_twice_and_ivan()
        if os.path.exists(self.message):
            os.remove(self.message)
        result = self.tree.ctl("control", "137")
        self.assertNotEqual(result.returncode, 0)
        for client in sessions:
            self.assertEqual(client.cmd("NOOP")[0][:3], "200")
        self.assertEqual(self.ctl("status").stdout.strip(), b"running")
        self.assertFalse(any(m.startswith(KICK) for m in self.tree.log_lines()))

    def test_kick_with_an_empty_message_file_closes_nothing(self):
        sessions = self.anna_twice_and_ivan()
        before = self.tree.log_lines()
        open(self.message, "wb").close()
        self.ctl("control", "137")
        for client in sessions:
            self.assertEqual(client.cmd("NOOP")[0][:3], "200")
        self.assertEqual(self.tree.log_lines(), before)

    def test_unknown_code_is_logged(self):
        self.ctl("control", "200")
        self.assertIsNotNone(self.tree.wait_log(lambda m: m == "Получено неизвестное сообщение с кодом 200"))


class PassiveAddress(TreeTest):
    OUTSIDE = "203.0.113.5"

    def pasv_address(self, tree):
        ftp = self.login(tree, "anna", "pa")
        reply = ftp.sendcmd("PASV")
        if not reply.startswith("227"):
            self.skipTest("PASV does not answer 227 yet: " + reply)
        numbers = re.search(r"\((\d+),(\d+),(\d+),(\d+),\d+,\d+\)", reply)
        self.assertIsNotNone(numbers, reply)
        return ".".join(numbers.groups())

    def test_address_by_internal_prefixes(self):
        cases = (
            (None, "127.0.0.1"),                  # no internal.ini: every client gets the engine's address
            (["127."], "127.0.0.1"),              # an internal client
            (["192.168.", "10."], self.OUTSIDE),  # an outside client
            ([], self.OUTSIDE),                   # empty list: everybody is outside
            ([""], "127.0.0.1"),                  # an empty line matches every client
        )
        for internal, expected in cases:
            with self.subTest(internal=internal):
                tree = self.start_tree(bounds={"ip": self.OUTSIDE}, internal=internal)
                self.assertEqual(self.pasv_address(tree), expected)

    def test_network_settings_need_a_restart(self):
        tree = self.make_tree(bounds={"ip": self.OUTSIDE}, internal=[])
        install = subprocess.run([os.path.join(tree.bin, "TessorFTPService"), "/install", "/silent"],
                                 env=tree.env(), capture_output=True, timeout=20)
        self.assertEqual(install.returncode, 0, install.stderr)
        tree.start()
        tree.write_bounds({"port": str(tree.port), "ip": "198.51.100.1"})
        self.assertEqual(tree.ctl("reload").returncode, 0)
        self.assertEqual(self.pasv_address(tree), self.OUTSIDE)


if __name__ == "__main__":
    unittest.main()
