"""Transfers end to end against the real service: byte-exact round trips with
ftplib, curl and lftp in every data mode and address family, restart and
append, the upload commit (its outcomes and log lines), the sharing rule
while a file is being downloaded, file management, confinement to the home
folder, and the data-connection rules (passive range, foreign address,
EPSV ALL)."""
import ftplib
import io
import os
import random
import re
import socket
import subprocess
import time
import unittest

import harness

# Every byte value, line-end look-alikes in both orders, and random bytes.
PAYLOAD = (bytes(range(256)) * 8 + b"\r\n\n\r\r\r\n\x00\x1a"
           + random.Random(1959).randbytes(3 * 1024 * 1024 + 333))


def wait_until(predicate, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def recv_all(conn, limit=None):
    chunks, total = [], 0
    while True:
        chunk = conn.recv(1 << 20)
        if not chunk:
            break
        chunks.append(chunk)
        total += len(chunk)
        if limit is not None and total >= limit:
            break
    return b"".join(chunks)


def data_address(reply, control_host):
    """Host and port from a 227 or 229 reply."""
    m = re.search(r"\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)", reply)
    if m:
        n = [int(x) for x in m.groups()]
        return "%d.%d.%d.%d" % tuple(n[:4]), n[4] * 256 + n[5]
    m = re.search(r"\(\|\|\|(\d+)\|\)", reply)
    if m:
        return control_host, int(m.group(1))
    raise AssertionError("no data address in %r" % reply)


class TransferTest(harness.ServiceTestCase):
    """One running service per class; each test works on names of its own."""

    # -- helpers -----------------------------------------------------------
    def home(self, *parts):
        return self.tree.home_path("demo", *parts)

    def disk(self, name):
        """The disk path the service logs for a file of demo."""
        return os.path.join(self.tree.bin, "..", "home", "demo", name)

    def ftp(self, host="127.0.0.1"):
        f = self.tree.ftp(host=host)
        self.addCleanup(f.close)
        return f

    def raw_login(self, host="127.0.0.1"):
        c = self.tree.raw(host=host)
        self.addCleanup(c.close)
        self.assertEqual(c.cmd("USER demo")[0][:3], "331")
        self.assertEqual(c.cmd("PASS demo")[-1][:3], "230")
        return c

    def passive_data(self, c, host="127.0.0.1", command="PASV", source=None):
        reply = c.cmd(command)[-1]
        self.assertIn(reply[:3], ("227", "229"), reply)
        addr = data_address(reply, host)
        family = socket.AF_INET6 if ":" in addr[0] else socket.AF_INET
        s = socket.socket(family, socket.SOCK_STREAM)
        self.addCleanup(s.close)
        s.settimeout(10)
        if source:
            s.bind((source, 0))
        s.connect(addr)
        return s

    def store(self, f, name, data, type_char="I"):
        f.voidcmd("TYPE " + type_char)
        with f.transfercmd("STOR " + name) as conn:
            conn.sendall(data)
        return f.voidresp()

    def retrieve(self, f, name, type_char="I", rest=None):
        f.voidcmd("TYPE " + type_char)
        with f.transfercmd("RETR " + name, rest) as conn:
            data = recv_all(conn)
        f.voidresp()
        return data

    def assertLogged(self, message):
        line = self.tree.wait_log(lambda m: m == message)
        self.assertIsNotNone(line, "%r not in log %r" % (message, self.tree.log_lines()[-12:]))

    def assertTmpEmpty(self):
        self.assertTrue(wait_until(lambda: os.listdir(self.tree.tmp) == []), os.listdir(self.tree.tmp))


class RoundTrips(TransferTest):
    def families(self):
        yield "v4", "127.0.0.1"
        if harness.host_has_ipv6():
            yield "v6", "::1"

    def test_ftplib_every_type_mode_and_family_is_byte_exact(self):
        if not harness.host_has_ipv6():
            print("IPv6 is not available here: only IPv4 is exercised")
        for family, host in self.families():
            for passive in (True, False):
                for type_char in ("A", "I"):
                    with self.subTest(family=family, passive=passive, type=type_char):
                        f = self.ftp(host)
                        f.set_pasv(passive)
                        name = "rt_%s_%s_%s.bin" % (family, "pasv" if passive else "port", type_char)
                        self.assertTrue(self.store(f, name, PAYLOAD, type_char).startswith("226"))
                        self.assertEqual(read_file(self.home(name)), PAYLOAD)
                        self.assertEqual(self.retrieve(f, name, type_char), PAYLOAD)
                        f.quit()

    def test_curl_upload_and_download(self):
        src = os.path.join(self.tree.root, "curl_src.bin")
        write_file(src, PAYLOAD)
        hosts = [("127.0.0.1", "127.0.0.1")]
        if harness.host_has_ipv6():
            hosts.append(("[::1]", "::1"))
        for url_host, active_host in hosts:
            for active in (False, True):
                with self.subTest(host=url_host, active=active):
                    name = "curl_%s_%s.bin" % ("v6" if ":" in url_host else "v4", "port" if active else "pasv")
                    url = "ftp://demo:demo@%s:%d/%s" % (url_host, self.tree.port, name)
                    mode = ["-P", active_host] if active else []
                    up = subprocess.run(["curl", "-sS", "-g", "--max-time", "60", *mode, "-T", src, url],
                                        capture_output=True, timeout=90)
                    self.assertEqual(up.returncode, 0, up.stderr)
                    self.assertEqual(read_file(self.home(name)), PAYLOAD)
                    out = os.path.join(self.tree.root, name + ".down")
                    down = subprocess.run(["curl", "-sS", "-g", "--max-time", "60", *mode, "-o", out, url],
                                          capture_output=True, timeout=90)
                    self.assertEqual(down.returncode, 0, down.stderr)
                    self.assertEqual(read_file(out), PAYLOAD)

    def lftp(self, script, timeout=60):
        settings = ("set cmd:fail-exit yes; set net:max-retries 1; set net:timeout 10; "
                    "set net:reconnect-interval-base 1; set ftp:ssl-allow no; set xfer:clobber yes; ")
        opening = "open -u demo,demo -p %d 127.0.0.1; " % self.tree.port
        return subprocess.run(["lftp", "-c", settings + opening + script],
                              capture_output=True, timeout=timeout, cwd=self.tree.root)

    def test_lftp_put_and_get(self):
        src = os.path.join(self.tree.root, "lftp_src.bin")
        back = os.path.join(self.tree.root, "lftp_back.bin")
        write_file(src, PAYLOAD)
        for passive in ("on", "off"):
            with self.subTest(passive=passive):
                r = self.lftp("set ftp:passive-mode %s; put %s -o lftp_%s.bin; get lftp_%s.bin -o %s"
                              % (passive, src, passive, passive, back))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(read_file(self.home("lftp_%s.bin" % passive)), PAYLOAD)
                self.assertEqual(read_file(back), PAYLOAD)

    def test_lftp_resume_continues_from_the_size_on_the_server(self):
        # The server holds a first part that differs from the local file, so the
        # result shows that only the rest was sent after REST.
        n = 1024 * 1024
        write_file(self.home("resume.bin"), b"\0" * n)
        src = os.path.join(self.tree.root, "resume_src.bin")
        write_file(src, PAYLOAD)
        r = self.lftp("put -c %s -o resume.bin" % src)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read_file(self.home("resume.bin")), b"\0" * n + PAYLOAD[n:])

    def test_interrupted_lftp_upload_resumed_with_put_c_ends_complete(self):
        src = os.path.join(self.tree.root, "slow_src.bin")
        write_file(src, PAYLOAD)
        settings = ("set net:limit-rate 200000; set ftp:ssl-allow no; set net:max-retries 1; "
                    "open -u demo,demo -p %d 127.0.0.1; put %s -o slow.bin" % (self.tree.port, src))
        proc = subprocess.Popen(["lftp", "-c", settings], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            started = wait_until(lambda: any(os.path.getsize(os.path.join(self.tree.tmp, n)) > 0
                                             for n in os.listdir(self.tree.tmp)), timeout=15)
            self.assertTrue(started, "the upload never reached tmp/")
        finally:
            proc.kill()
            proc.wait(timeout=10)
        self.assertTmpEmpty()
        # A killed client closes its data connection like a finished one; when the
        # service saw that before the control connection went, the part sent so
        # far was committed. Either way the target holds a prefix, never garbage.
        if os.path.exists(self.home("slow.bin")):
            part = read_file(self.home("slow.bin"))
            self.assertEqual(part, PAYLOAD[:len(part)])
        r = self.lftp("put -c %s -o slow.bin" % src)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read_file(self.home("slow.bin")), PAYLOAD)


class RestartAndReserve(TransferTest):
    def setUp(self):
        self.data = bytes(random.Random(5).randbytes(1000))
        write_file(self.home("thousand.bin"), self.data)

    def test_rest_then_retr_sends_the_tail_once(self):
        f = self.ftp()
        self.assertEqual(self.retrieve(f, "thousand.bin", rest=100), self.data[100:])
        self.assertEqual(self.retrieve(f, "thousand.bin"), self.data)

    def test_rest_beyond_the_end_sends_nothing(self):
        c = self.raw_login()
        self.assertEqual(c.cmd("REST 2000")[0][:3], "350")
        data = self.passive_data(c)
        self.assertEqual(c.cmd("RETR thousand.bin")[0][:3], "150")
        self.assertEqual(recv_all(data), b"")
        self.assertEqual(c.read_reply()[0][:3], "226")

    def test_rest_then_stor_keeps_the_first_part_of_the_target(self):
        c = self.raw_login()
        self.assertEqual(c.cmd("REST 600")[0][:3], "350")
        data = self.passive_data(c)
        self.assertEqual(c.cmd("STOR thousand.bin")[0][:3], "150")
        data.sendall(b"new tail")
        data.close()
        self.assertEqual(c.read_reply()[0][:3], "226")
        self.assertEqual(read_file(self.home("thousand.bin")), self.data[:600] + b"new tail")

    def test_rest_then_stor_beyond_the_target_is_refused_before_any_data(self):
        c = self.raw_login()
        c.cmd("REST 5000")
        c.cmd("PASV")
        reply = c.cmd("STOR thousand.bin")
        self.assertEqual(reply[0][:3], "550", reply)
        self.assertEqual(read_file(self.home("thousand.bin")), self.data)
        self.assertTmpEmpty()

    def test_allo_then_stor_keeps_only_the_data(self):
        f = self.ftp()
        self.assertEqual(f.sendcmd("ALLO R 5000"), "200 ALLO Command successful.")
        self.store(f, "allo.bin", b"x" * 300)
        self.assertEqual(read_file(self.home("allo.bin")), b"x" * 300)

    def test_appe_appends_and_creates(self):
        f = self.ftp()
        write_file(self.home("app.txt"), b"first\r\n")
        f.storbinary("APPE app.txt", io.BytesIO(b"second\r\n"))
        f.storbinary("APPE app.txt", io.BytesIO(b"third"))
        self.assertEqual(read_file(self.home("app.txt")), b"first\r\nsecond\r\nthird")
        f.storbinary("APPE fresh.txt", io.BytesIO(b"only"))
        self.assertEqual(read_file(self.home("fresh.txt")), b"only")
        self.assertTmpEmpty()


class UploadCommit(TransferTest):
    def test_stou_stores_under_the_name_it_announces(self):
        c = self.raw_login()
        data = self.passive_data(c)
        reply = c.cmd("STOU")[0]
        m = re.fullmatch(r"150 FILE: (Temp[0-9A-F]{8})", reply)
        self.assertIsNotNone(m, reply)
        data.sendall(b"unique")
        data.close()
        self.assertEqual(c.read_reply()[0][:3], "226")
        self.assertEqual(read_file(self.home(m.group(1))), b"unique")

    def test_empty_stor_empties_an_existing_file(self):
        write_file(self.home("empty_me.txt"), b"content")
        f = self.ftp()
        f.storbinary("STOR empty_me.txt", io.BytesIO(b""))
        self.assertEqual(read_file(self.home("empty_me.txt")), b"")
        self.assertLogged("загружен файл " + self.disk("empty_me.txt"))

    def test_stor_into_a_missing_folder_leaves_nothing(self):
        f = self.ftp()
        f.storbinary("STOR missing/file.txt", io.BytesIO(b"data"))
        self.assertFalse(os.path.exists(self.home("missing")))
        self.assertTmpEmpty()
        target = self.disk("missing/file.txt")
        pattern = re.compile(r"не удалось переименовать временный файл %s\d{8,40} в оригинальный %s$"
                             % (re.escape(os.path.join(self.tree.bin, "..", "tmp", "")), re.escape(target)))
        self.assertIsNotNone(self.tree.wait_log(lambda m: pattern.match(m) is not None), self.tree.log_lines())

    def start_upload(self, name):
        c = self.raw_login()
        data = self.passive_data(c)
        self.assertEqual(c.cmd("STOR " + name)[0][:3], "150")
        data.sendall(PAYLOAD[:200000])
        wait_until(lambda: any(os.path.getsize(os.path.join(self.tree.tmp, n)) > 0
                               for n in os.listdir(self.tree.tmp)))
        return c, data

    def test_dropped_control_connection_discards_the_upload(self):
        write_file(self.home("keep.txt"), b"original")
        c, data = self.start_upload("keep.txt")
        c.close()
        time.sleep(0.3)
        data.close()
        self.assertLogged("обрыв при передаче файла " + self.disk("keep.txt"))
        self.assertTmpEmpty()
        self.assertEqual(read_file(self.home("keep.txt")), b"original")

    def test_stor_without_a_data_connection_keeps_the_target(self):
        write_file(self.home("unreached.txt"), b"original")
        c = self.raw_login()
        closed_port = harness.free_port()   # nothing listens there
        self.assertEqual(c.cmd("PORT 127,0,0,1,%d,%d" % divmod(closed_port, 256))[0][:3], "200")
        self.assertEqual(c.cmd("STOR unreached.txt")[0][:3], "150")
        self.assertEqual(c.read_reply()[0][:3], "426")
        self.assertLogged("обрыв при передаче файла " + self.disk("unreached.txt"))
        self.assertTmpEmpty()
        self.assertEqual(read_file(self.home("unreached.txt")), b"original")

    def test_abor_during_upload_discards_it(self):
        write_file(self.home("abor.txt"), b"original")
        c, data = self.start_upload("abor.txt")
        c.send("ABOR\r\n")
        time.sleep(0.3)
        data.close()
        codes = {c.read_reply()[0][:3], c.read_reply()[0][:3]}
        self.assertEqual(codes, {"226", "426"})
        self.assertLogged("обрыв при передаче файла " + self.disk("abor.txt"))
        self.assertTmpEmpty()
        self.assertEqual(read_file(self.home("abor.txt")), b"original")
        self.assertEqual(c.cmd("NOOP")[0][:3], "200")   # the session goes on


class SharingWhileDownloading(TransferTest):
    def test_file_being_downloaded_cannot_be_deleted_renamed_or_replaced(self):
        big = random.Random(9).randbytes(48 * 1024 * 1024)
        write_file(self.home("busy.bin"), big)
        c = self.raw_login()
        data = self.passive_data(c)
        self.assertEqual(c.cmd("TYPE I")[0][:3], "200")
        self.assertEqual(c.cmd("RETR busy.bin")[0][:3], "150")
        head = recv_all(data, limit=65536)   # then stop reading: the download stays open

        other = self.ftp()
        self.assertTrue(other.delete("busy.bin").startswith("250"))    # failure is not reported
        other.sendcmd("RNFR busy.bin")
        self.assertTrue(other.sendcmd("RNTO moved.bin").startswith("250"))
        other.storbinary("STOR busy.bin", io.BytesIO(b"replacement"))

        self.assertLogged("пользователь demo не смог удалить /busy.bin")
        self.assertLogged("ошибка при переименовании файла")
        self.assertLogged("не удалось удалить старый файл " + self.disk("busy.bin"))
        self.assertFalse(os.path.exists(self.home("moved.bin")))
        self.assertTmpEmpty()

        rest = recv_all(data)
        self.assertEqual(c.read_reply()[0][:3], "226")
        self.assertEqual(head + rest, big)
        self.assertEqual(read_file(self.home("busy.bin")), big)

        # Once the download is over the file can be deleted.
        self.assertTrue(other.delete("busy.bin").startswith("250"))
        self.assertFalse(os.path.exists(self.home("busy.bin")))


class FileManagement(TransferTest):
    def test_rename_onto_an_existing_name_fails(self):
        write_file(self.home("r1.txt"), b"one")
        write_file(self.home("r2.txt"), b"two")
        f = self.ftp()
        f.sendcmd("RNFR r1.txt")
        self.assertEqual(f.sendcmd("RNTO r2.txt"), "250 Ok")
        self.assertEqual(read_file(self.home("r1.txt")), b"one")
        self.assertEqual(read_file(self.home("r2.txt")), b"two")
        self.assertLogged("ошибка при переименовании файла")
        f.rename("r1.txt", "r3.txt")
        self.assertEqual(read_file(self.home("r3.txt")), b"one")

    def test_mkd_makes_every_level(self):
        f = self.ftp()
        self.assertTrue(f.sendcmd("MKD a/b/c").startswith("257"))
        self.assertTrue(os.path.isdir(self.home("a", "b", "c")))
        self.assertTrue(f.sendcmd("MKD a/b/c").startswith("257"))

    def test_rmd_of_a_full_folder_fails_quietly(self):
        write_file(self.home("full", "f.txt"), b"x")
        f = self.ftp()
        self.assertTrue(f.sendcmd("RMD full").startswith("250"))
        self.assertTrue(os.path.isfile(self.home("full", "f.txt")))
        self.assertIsNotNone(self.tree.wait_log(lambda m: re.fullmatch(
            r"пользователь demo handle:\d+ не смог директорию /full", m) is not None))

    def test_size_is_64_bit(self):
        with open(self.home("huge.bin"), "wb") as f:
            f.truncate(5368709120)   # sparse: nothing is written
        f = self.ftp()
        self.assertEqual(f.sendcmd("SIZE huge.bin"), "213 5368709120")

    def test_size_of_a_folder_is_550(self):
        os.makedirs(self.home("sized"), exist_ok=True)
        f = self.ftp()
        with self.assertRaises(ftplib.error_perm) as e:
            f.sendcmd("SIZE sized")
        self.assertTrue(str(e.exception).startswith("550"))

    def test_traversal_stays_inside_the_home_folder(self):
        f = self.ftp()
        users_ini = os.path.join(self.tree.etc, "users.ini")
        before = read_file(users_ini)
        for path in ("/../../etc/users.ini", "../../etc/users.ini", "..\\..\\etc\\users.ini"):
            with self.subTest(path=path):
                with self.assertRaises(ftplib.error_perm):
                    f.sendcmd("SIZE " + path)
                with self.assertRaises(ftplib.error_perm):
                    f.retrbinary("RETR " + path, lambda b: None)
                f.delete(path)
        self.assertEqual(read_file(users_ini), before)

        f.storbinary("STOR ../../escape1.txt", io.BytesIO(b"1"))
        f.storbinary("STOR ..\\..\\escape2.txt", io.BytesIO(b"2"))
        f.cwd("../../..")
        f.storbinary("STOR escape3.txt", io.BytesIO(b"3"))
        for i in (1, 2, 3):
            self.assertEqual(read_file(self.home("escape%d.txt" % i)), str(i).encode())
            self.assertFalse(os.path.exists(os.path.join(self.tree.root, "escape%d.txt" % i)))
            self.assertFalse(os.path.exists(os.path.join(self.tree.home, "escape%d.txt" % i)))


class DataConnectionRules(TransferTest):
    def test_foreign_port_address_is_refused(self):
        c = self.raw_login()
        reply = c.cmd("PORT 127,0,0,2,195,80")
        self.assertEqual(reply, ["504 Data port can only be used by the same IP address used by the control connection."])

    def test_passive_connection_from_another_host_moves_no_data(self):
        write_file(self.home("guarded.txt"), b"original")
        c = self.raw_login()
        reply = c.cmd("PASV")[-1]
        addr = data_address(reply, "127.0.0.1")
        c.send("STOR guarded.txt\r\n")
        self.assertEqual(c.read_reply()[0][:3], "150")
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(s.close)
        s.settimeout(10)
        s.bind(("127.0.0.2", 0))
        s.connect(addr)
        try:
            s.sendall(b"intruder")
        except OSError:
            pass
        self.assertEqual(c.read_reply(),
                         ["504 Data port can only be used by the same IP address used by the control connection."])
        self.assertEqual(read_file(self.home("guarded.txt")), b"original")
        self.assertTmpEmpty()
        self.assertEqual(c.cmd("NOOP")[0][:3], "200")

    def test_epsv_all_allows_only_epsv(self):
        c = self.raw_login()
        self.assertEqual(c.cmd("EPSV ALL"), ["200  EPSV ALL sent, now only accepting EPSV connections"])
        self.assertEqual(c.cmd("PASV"), ["501 PASV not allowed after EPSV ALL"])
        self.assertEqual(c.cmd("PORT 127,0,0,1,200,10"), ["501 PORT not allowed after EPSV ALL"])
        data = self.passive_data(c, command="EPSV")
        self.assertEqual(c.cmd("STOR epsv.bin")[0][:3], "150")
        data.sendall(PAYLOAD)
        data.close()
        self.assertEqual(c.read_reply()[0][:3], "226")
        self.assertEqual(read_file(self.home("epsv.bin")), PAYLOAD)


class PassiveRange(unittest.TestCase):
    def test_passive_ports_come_from_bounds_ini(self):
        low = harness.free_port()
        high = low + 9
        tree = harness.ServiceTree(bounds={"min": str(low), "max": str(high)})
        self.addCleanup(tree.cleanup)
        tree.start()
        f = tree.ftp()
        self.addCleanup(f.close)
        for i in range(3):
            port = data_address(f.sendcmd("PASV"), "127.0.0.1")[1]
            self.assertTrue(low <= port <= high, "%d not in %d..%d" % (port, low, high))
        f.storbinary("STOR ranged.bin", io.BytesIO(PAYLOAD[:10000]))
        self.assertEqual(read_file(tree.home_path("demo", "ranged.bin")), PAYLOAD[:10000])


if __name__ == "__main__":
    unittest.main()
