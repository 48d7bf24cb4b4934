"""Replies on the control connection of the real service, line for line.

The tables hold (set-up lines, command, expected reply lines): every row runs
on a fresh control connection, sends its set-up lines (their replies are read
and not checked), then the command, and compares the whole reply. An expected
line may be a regular expression where the server picks a number (passive
ports). A 221 or 421 row must also close the connection. Sequences that need a
data connection (ABOR, re-used and discarded channels, the passive range)
follow the tables. The family-neutral table runs over IPv4 and, when the host
has it, IPv6."""
import os
import re
import socket
import threading
import time
import unittest

import harness

ANON = ()
LOGIN = ("USER demo", "PASS demo")


def nl(text):
    return "%s Command not implemented." % ('"' + text + '"')


def unknown(line):
    return "500 '%s': command not understood." % line


NOT_LOGGED_IN = ["530 Not logged in."]
NO_DATA = ["425 Can't open data connection."]
ALL_ONLY = "501 %s not allowed after EPSV ALL"
SAME_IP = ["504 Data port can only be used by the same IP address used by the control connection."]
RESERVED = ["504 PORT/EPRT Command disabled for reserved port range (1-1024)."]
MODE_Z_STATUS = ["200-MODE Z ENGINE set to ZLIB.", "200-MODE Z LEVEL set to %d.", "200 MODE Z METHOD set to 8."]


def mode_z(level):
    return [MODE_Z_STATUS[0], MODE_Z_STATUS[1] % level, MODE_Z_STATUS[2]]


EPSV_REPLY = re.compile(r"229 Entering Extended Passive Mode \(\|\|\|\d+\|\)")
SPSV_REPLY = re.compile(r"227 \d+")

# Rows whose replies do not depend on the address family.
COMMON_ROWS = [
    # dispatch: case, matching by a blank, the unknown-command text
    (ANON, "noop", ["200 NOOP Command successful."]),
    (LOGIN, "NoOp", ["200 NOOP Command successful."]),
    (ANON, "NOOPX", [unknown("NOOPX")]),
    (ANON, "USER\tbob", [unknown("USER\tbob")]),
    (ANON, "xyz\tabc Def", [unknown("XYZ\tabc Def")]),
    (ANON, "site Foo Bar", [unknown("SITE Foo Bar")]),
    (ANON, "SITE ZONEX", [unknown("SITE ZONEX")]),
    # the login gate and the commands that answer otherwise before login
    (ANON, "CWD /x", NOT_LOGGED_IN),
    *[(ANON, line, NOT_LOGGED_IN) for line in (
        "CDUP", "XCUP", "PWD", "XPWD", "XCWD a", "MKD a", "XMKD a", "RMD a", "XRMD a", "RNFR a",
        "RNTO b", "SIZE a.txt", "REIN", "TYPE I", "STRU F", "MODE S", "ALLO 5", "REST 1", "ABOR",
        "PORT 127,0,0,1,4,1", "EPRT |1|127.0.0.1|5000|", "PASV", "P@SW", "EPSV", "SPSV",
        "RETR a.txt", "STOR a.txt", "STOU", "APPE a.txt", "LIST", "NLST", "MLSD", "MLST",
        "MFMT 20200101000000 a.txt", "MFCT 20200101000000 a.txt", "MD5 a.txt", "MMD5 a.txt",
        "XCRC a.txt", 'COMB "t" "a"', "SITE HELP x", "SYST x")],
    (ANON, "DELE a.txt", ["550 Requested file action not taken."]),
    (ANON, "MDTM a.txt", [unknown("MDTM a.txt")]),
    (LOGIN, "MDTM a.txt", [unknown("MDTM a.txt")]),
    (ANON, "MFF modify=20200101000000; a.txt", [unknown("MFF modify=20200101000000; a.txt")]),
    (LOGIN, "MFF modify=20200101000000; a.txt", [unknown("MFF modify=20200101000000; a.txt")]),
    (LOGIN, "MFMT 20200101000000 a.txt", [unknown("MFMT 20200101000000 a.txt")]),
    (LOGIN, "MFCT 20200101000000 a.txt", [unknown("MFCT 20200101000000 a.txt")]),
    (ANON, "XMD5 a.txt", [unknown("XMD5 a.txt")]),
    (LOGIN, "XCRC", ["550 " + nl("XCRC")]),
    # fixed entries without a handler, logged in or not
    *[(setup, word + " x", ["502 " + nl(word)])
      for setup in (ANON, LOGIN)
      for word in ("ACCT", "SMNT", "MLFL", "MAIL", "MSND", "MSOM", "MSAM", "MRSQ", "MRCP")],
    # security commands without TLS
    *[(ANON, line, [unknown(line)]) for line in ("CCC", "CPSV", "MIC x", "CONF x", "ENC x")],
    (ANON, "CLNT probe", ["200 Noted."]),
    # login
    (ANON, "PASS x", ["503 Login with USER first."]),
    (ANON, "USER", ["332 Need account for login."]),
    (LOGIN + ("USER",), "PWD", NOT_LOGGED_IN),
    (LOGIN + ("USER demo",), "PWD", NOT_LOGGED_IN),
    (("USER demo", "PASS a", "PASS b"), "PASS c",
     ["421 Service not available, closing control connection."]),
    (("USER demo", "PASS a", "PASS b", "PASS demo", "PASS c", "PASS d"), "NOOP",
     ["200 NOOP Command successful."]),
    (ANON, "QUIT", ["221 Goodbye, !"]),
    (LOGIN, "REIN", ["220 Service ready for new user."]),
    (LOGIN + ("REIN",), "PWD", NOT_LOGGED_IN),
    # HELP with a name
    *[(ANON, "HELP " + word, ["502 Unknown command %s." % word.upper()]) for word in (
        "mfmt", "MFF", "MDTM", "MD5", "MMD5", "XMD5", "CCC", "MIC", "PBSZ", "CPSV", "SSCN", "P@SW")],
    (ANON, "HELP   user", ["214 Syntax: USER <sp> username"]),
    (ANON, "HELP feat x", ["214 Syntax: FEAT (returns feature list)"]),
    (ANON, "HELP acct", ["214 ACCT        (specify account); unimplemented."]),
    (ANON, "HELP mrcp", ["214 MRCP        (mail recipient); unimplemented."]),
    (ANON, "HELP xpwd", ["214 Syntax: PWD (return current directory)"]),
    (ANON, "HELP mfct", ["214 Syntax: MFCT [ATime] [Path-name]"]),
    (ANON, "HELP spsv", ["214 Syntax: SPSV (set server in passive mode)"]),
    (ANON, "HELP clnt", ["214 Syntax: CLNT<space><clientname>"]),
    (ANON, "HELP size", ["214 Syntax: SIZE <sp> path-name"]),
    (ANON, "HELP help", ["214 Syntax: HELP [ <sp> <string> ]"]),
    # OPTS, OPTS MLST, OPTS MODE Z (no login gate)
    (ANON, "OPTS", ["501 Option not recognized."]),
    (ANON, "opts Foo", ["501 Option not recognized."]),
    (ANON, "OPTS MODE ZZ", ["501 Option not recognized."]),
    (ANON, "OPTS MLST  size;", ["501 Invalid MLST options"]),
    (ANON, "OPTS MLST type;size;modify;", ["200 MLST OPTS size;type;modify;"]),
    (ANON, "OPTS mlst perm;", ["200 MLST OPTS"]),
    (ANON, "OPTS MODE Z", ["501 Invalid Z options"]),
    (ANON, "OPTS MODE Z LEVEL 5", mode_z(5)),
    (LOGIN, "opts mode z level 3", mode_z(3)),
    (ANON, "OPTS MODE Z LEVEL 9", ["501 Invalid Z LEVEL 9 options"]),
    (ANON, "OPTS MODE Z ENGINE", ["501 Invalid Z ENGINE options"]),
    (ANON, "OPTS MODE Z BLOCKSIZE x", ["501 Invalid Z BLOCKSIZE x options"]),
    (ANON, "OPTS MODE Z FOO BAR", ["501 Invalid Z FOO BAR options"]),
    (("OPTS MODE Z LEVEL 2",), "OPTS MODE Z ENGINE ZLIB", mode_z(7)),
    (("OPTS MODE Z LEVEL 2",), "OPTS MODE Z METHOD 8 EXTRA ON", mode_z(7)),
    # TYPE, STRU, MODE
    (LOGIN, "TYPE I", ["200 Type set to I."]),
    (LOGIN, "type a", ["200 Type set to A."]),
    (LOGIN, "TYPE E", ["200 Type set to E."]),
    (LOGIN, "TYPE L 8", ["200 Ok"]),
    (LOGIN, "TYPE", ["200 Ok"]),
    (LOGIN, "STRU R", ["200 Structure set to R."]),
    (LOGIN, "stru p", ["200 Structure set to P."]),
    (LOGIN, "STRU", ["200 Ok"]),
    (LOGIN, "MODE S", ["200 Mode set to S."]),
    (LOGIN, "MODE z", ["504 Unimplemented mode."]),
    (LOGIN, "MODE B", ["504 Unimplemented mode."]),
    (LOGIN, "MODE SS", ["200 Ok"]),
    # ALLO, REST, ABOR without a channel
    (LOGIN, "ALLO 5", ["200 ALLO Command successful."]),
    (LOGIN, "ALLO R 5000", ["200 ALLO Command successful."]),
    (LOGIN, "ALLO r 7", ["200 ALLO Command successful."]),
    (LOGIN, "ALLO 5000", ["504 Command not implemented for that parameter."]),
    (LOGIN, "ALLO", ["504 Command not implemented for that parameter."]),
    (LOGIN, "REST 100", ["350 Requested file action pending further information."]),
    (LOGIN, "REST abc", ["350 Requested file action pending further information."]),
    (LOGIN, "ABOR", ["226 ABOR Command successful."]),
    (LOGIN + ("PASV",), "ABOR", ["226 Closing data connection."]),
    (LOGIN + ("PASV", "ABOR"), "ABOR", ["226 ABOR Command successful."]),
    # transfer and listing commands without a data channel
    *[(LOGIN, line, NO_DATA) for line in (
        "RETR a.txt", "STOR x.txt", "STOU", "APPE x.txt", "LIST", "NLST", "MLSD")],
    # passive set-up and EPSV ALL
    (LOGIN, "EPSV", [EPSV_REPLY]),
    (LOGIN, "SPSV", [SPSV_REPLY]),
    (LOGIN, "EPSV x", ["522 Network protocol not supported, use (1,2)"]),
    (LOGIN, "epsv all", ["200  EPSV ALL sent, now only accepting EPSV connections"]),
    *[(LOGIN + ("EPSV ALL",), word + " x", [ALL_ONLY % word]) for word in ("PORT", "EPRT")],
    *[(LOGIN + ("EPSV ALL",), word, [ALL_ONLY % word]) for word in ("PASV", "P@SW", "SPSV")],
    (LOGIN + ("EPSV ALL",), "EPSV", [EPSV_REPLY]),
    (LOGIN + ("EPSV ALL", "REIN") + LOGIN, "SPSV", [SPSV_REPLY]),
    (LOGIN, "EPRT", ["501 Error in parameters to EPRT"]),
    # STAT forms, MLST
    (LOGIN, "STAT /sub", ["213-File status okay; about to open data connection.", "total 0", "213 End of Status"]),
    (LOGIN + ("PASV",), "STAT /", ["211 End of Status"]),
    (LOGIN + ("PASV", "ABOR"), "STAT /sub",
     ["213-File status okay; about to open data connection.", "total 0", "213 End of Status"]),
    (LOGIN, "MLST sub", ["250-Begin", "250 End"]),
    # SITE without hooks
    (LOGIN, "SITE UMASK", ["550 " + nl("UMASK")]),
    (LOGIN, "SITE CHMOD 999 a.txt", ["500 Invalid SITE command."]),
    (LOGIN, "SITE ATTRIB x a.txt", ["500 Invalid SITE command."]),
    (LOGIN, "SITE UTIME", [unknown("UTIME")]),
    (LOGIN, "site help", ["214-The following SITE commands are supported:", "214     ZONE      "]),
    # file-management replies whose hooks accept anything
    (LOGIN, "DELE nothere.txt", ["250 Requested file action okay, completed."]),
    (LOGIN, "RNTO never.txt", ["250 Ok"]),
    (LOGIN, "CDUP", ['250 "/" is working directory.']),
    (LOGIN + ("CWD /sub/deeper",), "CDUP", ['250 "/sub/" is working directory.']),
    (LOGIN + ("CWD /sub/deeper",), "XCUP", ['250 "/sub/" is working directory.']),
    (LOGIN + ("CWD sub",), "XCWD ..", ["250 XCWD Command successful."]),
    (LOGIN + ("CWD sub", "XCWD .."), "XPWD", ['257 "/" is working directory.']),
    (LOGIN + ("CWD sub",), "CWD .", ["250 CWD Command successful."]),
    (LOGIN + ("CWD sub", "CWD ."), "PWD", ['257 "/sub" is working directory.']),
]

# Rows that name IPv4 addresses or protocol 1.
V4_ROWS = [
    (LOGIN, "PASV", [re.compile(r"227 Entering Passive Mode \(127,0,0,1,\d+,\d+\)\.")]),
    (LOGIN, "P@SW", [re.compile(r"227 Entering Passive Mode \(127,0,0,1,\d+,\d+\)\.")]),
    (LOGIN, "EPSV 1", [EPSV_REPLY]),
    (LOGIN, "EPSV 2", ["522 Network protocol mismatch, use (1)"]),
    (LOGIN, "EPSV 3", ["522 Protocol not supported, use (1)"]),
    (LOGIN, "PORT 127,0,0,1,4,1", ["200 PORT Command successful."]),
    (LOGIN, "PORT 127,0,0,1,0,0", ["200 PORT Command successful."]),
    (LOGIN, "PORT 127,0,0,1,0,21", RESERVED),
    (LOGIN, "PORT 127,0,0,1,4,0", RESERVED),
    (LOGIN, "PORT 127, 0, 0, 1, 4, 1", SAME_IP),
    (LOGIN, "PORT 127,0,0,2,4,1", SAME_IP),
    (LOGIN, "PORT 1,2,3,4,x,1", ["500 'x' is not a valid integer value."]),
    (LOGIN, "PORT 127,0,0,1,4", ["500 '' is not a valid integer value."]),
    (LOGIN, "EPRT |1|127.0.0.1|5000|", ["200 EPRT Command successful."]),
    (LOGIN, "EPRT |2|::1|5000|", ["522 Network protocol mismatch, use (1)"]),
    (LOGIN, "EPRT |3|127.0.0.1|5000|", ["522 Network protocol mismatch, use (1)"]),
    (LOGIN, "EPRT |x|127.0.0.1|5000|", ["522 Network protocol mismatch, use (1)"]),
    (LOGIN, "EPRT |1|127.0.0.1|70000|", ["500 Invalid port number"]),
    (LOGIN, "EPRT |1|127.0.0.1|abc|", ["500 Invalid port number"]),
    (LOGIN, "EPRT |1||5000|", ["500 Invalid IP Address"]),
    (LOGIN, "EPRT |1|127.0.0.1|21|", RESERVED),
    (LOGIN, "EPRT |1|127.0.0.2|5000|", SAME_IP),
    # a refused PORT or EPRT keeps RETR and the listings from running
    (LOGIN + ("PORT 127,0,0,1,0,21",), "RETR a.txt", NO_DATA),
    (LOGIN + ("PASV", "EPRT |1|127.0.0.2|5000|"), "LIST", NO_DATA),
    (LOGIN + ("PASV", "PORT 127,0,0,2,4,1"), "NLST", NO_DATA),
]

V6_ROWS = [
    (LOGIN, "PASV", [re.compile(r"227 Entering Passive Mode \(::1,\d+,\d+\)\.")]),
    (LOGIN, "EPSV 2", [EPSV_REPLY]),
    (LOGIN, "EPSV 1", ["522 Network protocol mismatch, use (2)"]),
    (LOGIN, "EPSV 3", ["522 Protocol not supported, use (2)"]),
    (LOGIN, "EPRT |2|::1|5000|", ["200 EPRT Command successful."]),
    (LOGIN, "EPRT |1|127.0.0.1|5000|", ["522 Network protocol mismatch, use (2)"]),
    (LOGIN, "EPRT |2|::1|21|", RESERVED),
    (LOGIN, "EPRT |2|::2|5000|", SAME_IP),
    (LOGIN, "PORT 127,0,0,1,4,1", SAME_IP),
]

# Exact bytes: what is sent after the greeting, and every byte that comes back.
WIRE_ROWS = [
    (b"\r\n\n\r\nNOOP\r\n", b"200 NOOP Command successful.\r\n"),        # empty lines get nothing
    (b"NOOP\nNOOP\r\x00", b"200 NOOP Command successful.\r\n" * 2),      # bare LF, CR NUL
    (b"NO\rOP\r\n", b"500 'NO\rOP': command not understood.\r\n"),       # inner CR stays in the line
    (b"NO\xff\xf5OP\r\n", b"\xff\xf4\xff\xf2200 NOOP Command successful.\r\n"),   # IAC AO
    (b"NOOP\r\xff\xf7X\r\n", b"500 'NOOPX': command not understood.\r\n"),   # IAC EC takes the CR
]

GREETING = b"220-\r\n220-\r\n220-          TESSOR FTP Server ready.\r\n220-\r\n220 \r\n"


def addresses():
    families = [("IPv4", "127.0.0.1")]
    if harness.host_has_ipv6():
        families.append(("IPv6", "::1"))
    return families


def data_port(reply):
    if reply.startswith("229"):
        return int(re.search(r"\|\|\|(\d+)\|", reply).group(1))
    high, low = re.search(r",(\d+),(\d+)\)", reply).groups()
    return int(high) * 256 + int(low)


class WireTest(harness.ServiceTestCase):
    """One service for the class, with a.txt (5 bytes) and sub/ in demo's home."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(cls.tree.home_path("demo", "a.txt"), "wb") as f:
            f.write(b"hello")
        os.makedirs(cls.tree.home_path("demo", "sub"))

    def connect(self, host="127.0.0.1", setup=()):
        c = self.tree.raw(host=host)
        self.addCleanup(c.close)
        for line in setup:
            c.cmd(line)
        return c

    def assertReply(self, got, expected):
        self.assertEqual(len(got), len(expected), got)
        for line, want in zip(got, expected):
            if isinstance(want, re.Pattern):
                self.assertRegex(line, "^" + want.pattern + "$")
            else:
                self.assertEqual(line, want)

    def run_rows(self, rows, host):
        for setup, command, expected in rows:
            with self.subTest(host=host, setup=setup, command=command):
                c = self.connect(host, setup)
                self.assertReply(c.cmd(command), expected)
                if isinstance(expected[0], str) and expected[0][:3] in ("221", "421"):
                    self.assertTrue(c.closed(), "connection left open")


class ReplyTables(WireTest):
    def test_common_rows_on_every_family(self):
        for _, host in addresses():
            self.run_rows(COMMON_ROWS, host)

    def test_ipv4_rows(self):
        self.run_rows(V4_ROWS, "127.0.0.1")

    @unittest.skipUnless(harness.host_has_ipv6(), "no IPv6 on this host")
    def test_ipv6_rows(self):
        self.run_rows(V6_ROWS, "::1")

    def test_greeting_and_line_reader_bytes(self):
        for sent, expected in WIRE_ROWS:
            with self.subTest(sent=sent):
                s = socket.create_connection(("127.0.0.1", self.tree.port), timeout=10)
                self.addCleanup(s.close)
                got = b""
                while len(got) < len(GREETING) + len(expected):
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    got += chunk
                    if len(got) == len(GREETING):
                        s.sendall(sent)
                self.assertEqual(got, GREETING + expected)


class DataChannelReplies(WireTest):
    def login(self):
        return self.connect(setup=LOGIN + ("TYPE I",))

    def passive(self, c, command="PASV"):
        port = data_port(c.cmd(command)[-1])
        return port

    def open_data(self, port):
        d = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.addCleanup(d.close)
        return d

    def drain(self, d):
        """Reads the data connection until it ends, in a thread; returns the joiner."""
        got = []

        def run():
            try:
                while True:
                    chunk = d.recv(65536)
                    if not chunk:
                        return
                    got.append(chunk)
            except OSError:
                return
        t = threading.Thread(target=run)
        t.start()
        return lambda: (t.join(10), b"".join(got))[1]

    def assertRefused(self, port):
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", port), timeout=3).close()

    def test_abor_during_a_download_answers_226_then_426(self):
        path = self.tree.home_path("demo", "big.bin")
        with open(path, "wb") as f:
            f.write(b"\x5a" * (32 * 1024 * 1024))
        self.addCleanup(os.remove, path)
        c = self.login()
        d = self.open_data(self.passive(c))
        self.assertEqual(c.cmd("RETR big.bin"), ["150 File status okay; about to open data connection."])
        done = self.drain(d)
        c.send("ABOR\r\n")
        self.assertEqual(c.read_reply(), ["226 Closing data connection."])
        self.assertEqual(c.read_reply(), ["426 Data connection closed abnormally."])
        self.assertLess(len(done()), 32 * 1024 * 1024)
        self.assertEqual(c.cmd("NOOP"), ["200 NOOP Command successful."])

    def test_abor_during_an_upload_answers_226_then_426(self):
        c = self.login()
        d = self.open_data(self.passive(c))
        self.assertEqual(c.cmd("STOR aborted.bin"), ["150 File status okay; about to open data connection."])
        d.sendall(b"x" * 100000)
        c.send("ABOR\r\n")
        time.sleep(0.2)
        d.close()
        self.assertEqual(c.read_reply(), ["226 Closing data connection."])
        self.assertEqual(c.read_reply(), ["426 Data connection closed abnormally."])
        self.assertFalse(os.path.exists(self.tree.home_path("demo", "aborted.bin")))

    def test_abor_after_pasv_closes_the_passive_port(self):
        c = self.login()
        port = self.passive(c)
        self.assertEqual(c.cmd("ABOR"), ["226 Closing data connection."])
        self.assertRefused(port)
        self.assertEqual(c.cmd("RETR a.txt"), NO_DATA)

    def test_second_pasv_replaces_the_first_listener(self):
        c = self.login()
        first = self.passive(c)
        second = self.passive(c, "EPSV")
        self.assertRefused(first)
        d = self.open_data(second)
        self.assertEqual(c.cmd("RETR a.txt"), ["150 File status okay; about to open data connection."])
        self.assertEqual(self.drain(d)(), b"hello")
        self.assertEqual(c.read_reply(), ["226 Closing data connection."])

    def test_missing_file_keeps_the_channel_and_rein_keeps_it_too(self):
        c = self.login()
        d = self.open_data(self.passive(c))
        self.assertEqual(c.cmd("RETR missing.bin"), ["550 Requested action aborted: local error in processing."])
        self.assertEqual(c.cmd("REIN"), ["220 Service ready for new user."])
        for line in LOGIN:
            c.cmd(line)
        self.assertEqual(c.cmd("RETR a.txt"), ["150 File status okay; about to open data connection."])
        self.assertEqual(self.drain(d)(), b"hello")
        self.assertEqual(c.read_reply(), ["226 Closing data connection."])
        self.assertEqual(c.cmd("RETR a.txt"), NO_DATA)

    def test_unreachable_active_address_answers_426_and_ends_the_session(self):
        c = self.login()
        port = harness.free_port()   # nothing listens there
        self.assertEqual(c.cmd("PORT 127,0,0,1,%d,%d" % divmod(port, 256)), ["200 PORT Command successful."])
        self.assertEqual(c.cmd("RETR a.txt"), ["150 File status okay; about to open data connection."])
        self.assertEqual(c.read_reply(), ["426 Data connection closed abnormally."])
        self.assertTrue(c.closed())

    def test_stou_announces_its_name_then_226(self):
        c = self.login()
        d = self.open_data(self.passive(c))
        reply = c.cmd("STOU")
        self.assertEqual(len(reply), 1)
        self.assertRegex(reply[0], r"^150 FILE: Temp[0-9A-F]{8}$")
        d.close()
        self.assertEqual(c.read_reply(), ["226 Closing data connection."])
        name = reply[0].split(": ", 1)[1]
        self.assertTrue(os.path.exists(self.tree.home_path("demo", name)))


class PassiveRangeExhausted(unittest.TestCase):
    def test_range_is_searched_downwards_and_refusals_use_each_command_code(self):
        low = harness.free_port()
        high = low + 2
        tree = harness.ServiceTree(bounds={"min": str(low), "max": str(high)})
        self.addCleanup(tree.cleanup)
        tree.start_or_cleanup()
        sessions = []
        for expected in (high, high - 1, low):
            c = tree.raw()
            self.addCleanup(c.close)
            for line in LOGIN:
                c.cmd(line)
            self.assertEqual(data_port(c.cmd("PASV")[0]), expected)
            sessions.append(c)
        c = tree.raw()
        self.addCleanup(c.close)
        for line in LOGIN:
            c.cmd(line)
        text = "Can not bind in port range (%d - %d)" % (low, high)
        for command, code in (("PASV", "500"), ("P@SW", "500"), ("SPSV", "500"), ("EPSV", "501")):
            with self.subTest(command=command):
                self.assertEqual(c.cmd(command), [code + " " + text])
        self.assertEqual(sessions[0].cmd("ABOR"), ["226 Closing data connection."])
        self.assertEqual(data_port(c.cmd("PASV")[0]), high)


if __name__ == "__main__":
    unittest.main()
