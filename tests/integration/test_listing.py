"""Listings end to end against the real service: LIST, NLST, MLSD, MLST and
STAT with a path through ftplib, raw commands, curl and lftp, over IPv4 and
IPv6, passive and active. The service runs under a time zone with daylight
saving so that local times and the UTC "modify" facts can be checked for
winter and summer dates alike."""
import ftplib
import os
import re
import shutil
import socket
import stat
import subprocess
import time
import unittest

import harness

# Central European time: UTC+1 in winter, UTC+2 in summer; needs no zone files.
ZONE = "CET-1CEST,M3.5.0,M10.5.0/3"
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
LISTED = ["alpha", "pub", "readme.txt", "recent.txt", "summer.txt"]   # in listing order


def local_epoch(y, mo, d, h, mi, s):
    return time.mktime((y, mo, d, h, mi, s, 0, 0, -1))


def even(seconds):
    """Modification times are kept in two-second steps (odd seconds round down)."""
    s = int(seconds)
    return s - s % 2


def is_recent(t):
    Y, M, D = time.localtime()[:3]
    ry, rm = (Y, M - 6) if M > 6 else (Y - 1, M + 6)
    y, m, d = t[:3]
    if y != ry:
        return y > ry
    if m != rm:
        return m > rm
    return d >= D


def unix_line(path, name):
    """The long line the service must send for a file or folder on disk."""
    st = os.stat(path)
    folder = stat.S_ISDIR(st.st_mode)
    t = time.localtime(even(st.st_mtime))
    date = "%s %02d" % (MONTHS[t.tm_mon - 1], t.tm_mday)
    date += " %02d:%02d" % (t.tm_hour, t.tm_min) if is_recent(t) else "  %04d" % t.tm_year
    size = 512 if folder else st.st_size
    return "%srw-rw-r-- %3d %-8s %-8s %8d %s %s" % ("d" if folder else "-", 1, "root", "root", size, date, name)


def utc_stamp(path):
    return time.strftime("%Y%m%d%H%M%S", time.gmtime(even(os.stat(path).st_mtime)))


class ListingTest(unittest.TestCase):
    """One running service for the whole class, on a prepared home folder."""

    @classmethod
    def setUpClass(cls):
        cls.old_tz = os.environ.get("TZ")
        os.environ["TZ"] = ZONE
        time.tzset()
        cls.tree = harness.ServiceTree()
        home = cls.tree.home_path("demo")

        def write(rel, data, mtime=None):
            path = os.path.join(home, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            if mtime is not None:
                os.utime(path, (mtime, mtime))

        write("readme.txt", b"r" * 1234, local_epoch(2006, 1, 5, 14, 3, 7))
        write("summer.txt", b"s" * 10, local_epoch(2006, 7, 5, 14, 3, 9))
        write("recent.txt", b"12345", time.time() - 3600)
        write("pub/inner.txt", b"inner", local_epoch(2007, 1, 5, 14, 3, 0))
        write(".hidden", b"secret")
        write(".hiddendir/x", b"x")
        os.makedirs(os.path.join(home, "alpha"))
        os.mkfifo(os.path.join(home, "pipe"))
        cls.tree.start_or_cleanup()

    @classmethod
    def tearDownClass(cls):
        cls.tree.cleanup()
        if cls.old_tz is None:
            os.environ.pop("TZ", None)
        else:
            os.environ["TZ"] = cls.old_tz
        time.tzset()

    # -- helpers -----------------------------------------------------------
    def home(self, *parts):
        return self.tree.home_path("demo", *parts)

    def ftp(self, host="127.0.0.1", passive=True):
        f = self.tree.ftp(host=host)
        self.addCleanup(f.close)
        f.set_pasv(passive)
        return f

    def raw_login(self):
        c = self.tree.raw()
        self.addCleanup(c.close)
        self.assertEqual(c.cmd("USER demo")[0][:3], "331")
        self.assertEqual(c.cmd("PASS demo")[-1][:3], "230")
        return c

    def lines(self, f, command):
        out = []
        f.retrlines(command, out.append)
        return out

    def expected_long(self, folder=""):
        names = LISTED if folder == "" else sorted(os.listdir(self.home(folder)))
        return ["total 0"] + [unix_line(self.home(folder, n), n) for n in names]

    def families(self):
        hosts = ["127.0.0.1"]
        if harness.host_has_ipv6():
            hosts.append("::1")
        return hosts

    # -- LIST and NLST -----------------------------------------------------
    def test_list_lines_in_every_mode(self):
        for host in self.families():
            for passive in (True, False):
                with self.subTest(host=host, passive=passive):
                    f = self.ftp(host, passive)
                    self.assertEqual(self.lines(f, "LIST"), self.expected_long())
                    self.assertEqual(self.lines(f, "LIST pub"), self.expected_long("pub"))

    def test_list_dates_old_and_recent(self):
        f = self.ftp()
        by_name = {line.rsplit(" ", 1)[1]: line for line in self.lines(f, "LIST")[1:]}
        self.assertTrue(by_name["readme.txt"].endswith(" 1234 Jan 05  2006 readme.txt"), by_name["readme.txt"])
        self.assertTrue(by_name["summer.txt"].endswith("   10 Jul 05  2006 summer.txt"), by_name["summer.txt"])
        t = time.localtime(even(os.stat(self.home("recent.txt")).st_mtime))
        self.assertTrue(by_name["recent.txt"].endswith("%02d:%02d recent.txt" % (t.tm_hour, t.tm_min)))
        full = {line.rsplit(" ", 1)[1]: line for line in self.lines(f, "LIST -lT")[1:]}
        self.assertTrue(full["readme.txt"].endswith(" Jan 05 14:03:06 2006 readme.txt"), full["readme.txt"])
        self.assertTrue(full["summer.txt"].endswith(" Jul 05 14:03:08 2006 summer.txt"), full["summer.txt"])

    def test_dot_entries_only_with_a(self):
        f = self.ftp()
        plain = self.lines(f, "LIST")
        self.assertNotIn(".", [l.rsplit(" ", 1)[1] for l in plain])
        with_a = self.lines(f, "LIST -la")
        self.assertEqual(with_a[0], "total 0")
        self.assertEqual(with_a[1], unix_line(self.home("."), "."))
        self.assertEqual(with_a[2], unix_line(self.home(".."), ".."))
        self.assertEqual(with_a[3:], plain[1:])
        self.assertEqual(self.lines(f, "NLST -a"), [".", ".."] + LISTED)

    def test_hidden_and_special_entries_are_absent(self):
        f = self.ftp()
        for command in ("LIST -la", "NLST -a", "MLSD"):
            text = "\n".join(self.lines(f, command))
            for name in (".hidden", ".hiddendir", "pipe"):
                self.assertNotIn(name, text, command)

    def test_nlst(self):
        f = self.ftp()
        self.assertEqual(f.nlst(), LISTED)
        self.assertEqual(f.nlst("pub"), ["inner.txt"])
        self.assertEqual(self.lines(f, "NLST -l"), self.expected_long())

    def test_missing_folder_or_file_lists_nothing(self):
        f = self.ftp()
        self.assertEqual(self.lines(f, "LIST nothere"), ["total 0"])
        self.assertEqual(self.lines(f, "LIST readme.txt"), ["total 0"])
        self.assertEqual(self.lines(f, "LIST -l -a"), ["total 0"])   # "-a" is the path here
        self.assertEqual(f.nlst("nothere"), [])
        f.cwd("/nothere")
        self.assertEqual(self.lines(f, "LIST"), ["total 0"])
        self.assertEqual(self.lines(f, "LIST /"), self.expected_long())

    def test_listing_replies(self):
        c = self.raw_login()
        for command, opening in (("LIST", "125 Opening ASCII mode data connection for /bin/ls."),
                                 ("NLST", "125 Opening ASCII mode data connection for file list."),
                                 ("MLSD", "125 File status okay; about to open data connection.")):
            reply = c.cmd("PASV")[-1]
            high, low = re.search(r",(\d+),(\d+)\)", reply).groups()
            data = socket.create_connection(("127.0.0.1", int(high) * 256 + int(low)), timeout=10)
            try:
                self.assertEqual(c.cmd(command), [opening])
                received = b""
                while True:
                    chunk = data.recv(65536)
                    if not chunk:
                        break
                    received += chunk
            finally:
                data.close()
            self.assertTrue(received.endswith(b"\r\n"))
            self.assertEqual(c.read_reply(), ["226 Closing data connection."])
        self.assertEqual(c.cmd("LIST"), ["425 Can't open data connection."])

    def test_log_line(self):
        f = self.ftp()
        self.lines(f, "LIST pub")
        line = self.tree.wait_log(lambda m: re.fullmatch(r"пользователь demo handle:\d+ запросил LIST /pub/", m))
        self.assertIsNotNone(line, self.tree.log_lines()[-5:])

    # -- MLSD, MLST and STAT -----------------------------------------------
    def test_mlsd_facts(self):
        f = self.ftp()
        entries = list(f.mlsd())
        names = [n for n, _ in entries]
        # In the order the file system returns them, "." and ".." included.
        on_disk = [n for n in os.listdir(self.home()) if n in LISTED]
        self.assertEqual([n for n in names if n not in (".", "..")], on_disk)
        self.assertEqual(sorted(names), sorted([".", ".."] + LISTED))
        facts = dict(entries)
        self.assertEqual(facts["."]["type"], "cdir")
        self.assertEqual(facts[".."]["type"], "pdir")
        self.assertEqual(facts["pub"]["type"], "dir")
        self.assertEqual(facts["readme.txt"], {"size": "1234", "type": "file", "modify": utc_stamp(self.home("readme.txt"))})
        for name in LISTED + ["."]:
            self.assertEqual(facts[name]["modify"], utc_stamp(self.home(name)), name)

    def test_mlsd_modify_is_utc_in_winter_and_summer(self):
        f = self.ftp()
        facts = dict(f.mlsd())
        self.assertEqual(facts["readme.txt"]["modify"], "20060105130306")   # 14:03:07 CET
        self.assertEqual(facts["summer.txt"]["modify"], "20060705120308")   # 14:03:09 CEST
        self.assertEqual(dict(f.mlsd("pub"))["inner.txt"]["modify"], "20070105130300")

    def test_mlsd_lines(self):
        f = self.ftp()
        lines = self.lines(f, "MLSD pub")
        inner = "size=5;type=file;modify=%s; inner.txt" % utc_stamp(self.home("pub", "inner.txt"))
        self.assertIn(inner, lines)
        self.assertEqual(len(lines), 3)

    def test_opts_mlst_selects_mlsd_facts(self):
        f = self.ftp()
        try:
            reply = f.sendcmd("OPTS MLST size;type;")
        except ftplib.Error as e:
            self.skipTest("OPTS MLST answers %s" % e)
        if not reply.startswith("200"):
            self.skipTest("OPTS MLST answers %s" % reply)
        self.assertIn("size=1234;type=file; readme.txt", self.lines(f, "MLSD"))
        self.assertEqual(sorted(self.lines(f, "MLSD pub")),
                         ["size=0;type=cdir; .", "size=0;type=pdir; ..", "size=5;type=file; inner.txt"])

    def test_mlst_answers_begin_and_end(self):
        c = self.raw_login()
        self.assertEqual(c.cmd("MLST readme.txt"), ["250-Begin", "250 End"])
        self.assertEqual(c.cmd("MLST"), ["250-Begin", "250 End"])

    def test_stat_with_a_path(self):
        c = self.raw_login()
        self.assertEqual(c.cmd("STAT /pub"), ["213-File status okay; about to open data connection."]
                         + self.expected_long("pub") + ["213 End of Status"])
        self.assertEqual(c.cmd("STAT nothere"), ["213-File status okay; about to open data connection.",
                                                 "total 0", "213 End of Status"])

    def test_site_dirstyle_is_refused(self):
        c = self.raw_login()
        self.assertEqual(c.cmd("SITE DIRSTYLE"), ["500 Invalid SITE command."])

    # -- other clients -----------------------------------------------------
    def run_client(self, args):
        try:
            p = subprocess.run(args, capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("%s did not finish" % args[0])
        self.assertEqual(p.returncode, 0, p.stderr.decode("utf-8", "replace"))
        return p.stdout.decode("utf-8").splitlines()

    def test_curl_listing(self):
        if not shutil.which("curl"):
            self.skipTest("curl is not installed")
        base = ["curl", "-s", "-S", "--max-time", "30"]
        self.assertEqual(self.run_client(base + [self.tree.url("")]), self.expected_long())
        self.assertEqual(self.run_client(base + [self.tree.url("pub/")]), self.expected_long("pub"))
        self.assertEqual(self.run_client(base + ["-l", self.tree.url("")]), LISTED)
        self.assertEqual(self.run_client(base + ["--ftp-port", "127.0.0.1", self.tree.url("")]),
                         self.expected_long())

    def test_lftp_listing(self):
        if not shutil.which("lftp"):
            self.skipTest("lftp is not installed")
        # lftp's own listing (cls) is taken from LIST here: its MLSD reader skips
        # every line whose first fact is "size=", which is where ours start.
        script = ("set ftp:ssl-allow no; set net:max-retries 1; set net:timeout 10; set ftp:use-mlsd off; "
                  "open -u demo,demo -p %d 127.0.0.1; ls; echo ==; cls -1; echo ==; cls -l pub; quit"
                  % self.tree.port)
        first, names, pub = "\n".join(self.run_client(["lftp", "-c", script])).split("\n==\n")
        self.assertEqual(first.splitlines(), self.expected_long())
        # cls marks folders with "/".
        self.assertEqual(names.splitlines(), ["alpha/", "pub/", "readme.txt", "recent.txt", "summer.txt"])
        self.assertEqual(len(pub.splitlines()), 1)
        self.assertRegex(pub, r"^-rw-rw-r-- +1 root +root +5 Jan  5  2007 pub/inner\.txt$")


if __name__ == "__main__":
    unittest.main()
