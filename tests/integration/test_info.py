"""Informational, SITE, extension and checksum commands against the real
service: HELP and FEAT byte for byte, SYST, STAT (also during a transfer),
SITE ZONE and the SITE sub-commands the service refuses or only logs, COMB,
and the checksum commands the service does not offer. Every family runs over
IPv4 and, when the host has it, IPv6."""
import ftplib
import os
import select
import socket
import subprocess
import time
import unittest

import harness

HELP_ROWS = [
    ["ABOR", "EPRT", "MLSD", "NOOP", "RETR", "STOR", "XPWD"],
    ["ACCT*", "EPSV", "MLST", "OPTS", "RMD", "STOU", "XRMD"],
    ["ALLO", "FEAT", "MODE", "PASS", "RNFR", "STRU"],
    ["APPE", "HELP", "MRCP*", "PASV", "RNTO", "SYST"],
    ["CDUP", "LIST", "MRSQ*", "PORT", "SITE", "TYPE"],
    ["CLNT", "MAIL*", "MSAM*", "PWD", "SIZE", "USER"],
    ["COMB", "MFCT", "MSND*", "QUIT", "SMNT", "XCUP"],
    ["CWD", "MKD", "MSOM*", "REIN", "SPSV", "XCWD"],
    ["DELE", "MLFL*", "NLST", "REST", "STAT", "XMKD"],
]

HELP_WIRE = (b"214-The following commands are recognized (* => unimplemented, + => extension).\r\n"
             + b"".join(b"214-    " + b"".join(n.encode().ljust(10) for n in row) + b"\r\n" for row in HELP_ROWS)
             + b"214 \r\n")

FEAT_WIRE = (b"211-Extensions supported:\r\n"
             b" COMB target;source_list\r\n"
             b" EPRT\r\n"
             b" EPSV\r\n"
             b" LIST -laT\r\n"
             b" MFF Unix.group;\r\n"
             b" MLSD\r\n"
             b" MLST size*;Type*;Modify*;\r\n"
             b" REST STREAM\r\n"
             b" SITE ZONE;CHGRP\r\n"
             b" SIZE\r\n"
             b" SPSV\r\n"
             b" STAT -laT\r\n"
             b" TVFS\r\n"
             b" Compliance Level: 20020901 (IETF mlst-16)\r\n"
             b"211 End of extentions.\r\n")


def read_exact_reply(client, end_marker):
    """The raw bytes of a reply, up to and including the line starting with end_marker."""
    deadline = time.time() + 10
    while end_marker not in client.buf:
        if time.time() > deadline:
            raise TimeoutError("reply did not end")
        chunk = client.sock.recv(65536)
        if not chunk:
            raise EOFError("connection closed")
        client.buf += chunk
    end = client.buf.index(end_marker)
    end = client.buf.index(b"\r\n", end) + 2
    data, client.buf = client.buf[:end], client.buf[end:]
    return data


def zone_text():
    offset = time.localtime().tm_gmtoff // 60
    return "UTC+%d" % offset if offset >= 0 else "UTC%d" % offset


class InfoBase:
    """One service for the whole class; HOST picks the address family."""
    HOST = "127.0.0.1"

    @classmethod
    def setUpClass(cls):
        cls.tree = harness.ServiceTree()
        cls.tree.start()

    @classmethod
    def tearDownClass(cls):
        cls.tree.cleanup()

    def raw(self, login=False):
        c = self.tree.raw(host=self.HOST)
        self.addCleanup(c.close)
        if login:
            self.assertEqual(c.cmd("USER demo")[0][:3], "331")
            self.assertEqual(c.cmd("PASS demo")[-1][:3], "230")
        return c

    def check(self, client, table):
        for line, reply in table:
            with self.subTest(line=line):
                self.assertEqual(client.cmd(line), reply)

    # -- HELP, FEAT, SYST, OPTS ----------------------------------------------
    def test_help_byte_for_byte(self):
        c = self.raw()
        c.send(b"HELP\r\n")
        self.assertEqual(read_exact_reply(c, b"214 "), HELP_WIRE)

    def test_help_for_one_command(self):
        c = self.raw()
        self.check(c, [
            ("HELP user", ["214 Syntax: USER <sp> username"]),
            ("HELP site", ["214 Ok"]),
            ("HELP xyz", ["502 Unknown command XYZ."]),
            ("HELP AUTH", ["502 Unknown command AUTH."]),
            ("HELP XCRC", ["502 Unknown command XCRC."]),
            ("HELP COMB", ['214 Syntax: COMB "[file-name]" [start] [finish]']),
        ])

    def test_feat_byte_for_byte_before_and_after_login(self):
        c = self.raw()
        c.send(b"FEAT\r\n")
        self.assertEqual(read_exact_reply(c, b"211 "), FEAT_WIRE)
        c.cmd("USER demo")
        c.cmd("PASS demo")
        c.send(b"FEAT\r\n")
        self.assertEqual(read_exact_reply(c, b"211 "), FEAT_WIRE)

    def test_opts_mlst_then_feat(self):
        c = self.raw()
        self.check(c, [
            ("OPTS MLST type; size;", ["501 Invalid MLST options"]),
            ("OPTS MLST size;type", ["200 MLST OPTS size;type;"]),
            ("OPTS UTF8 ON", ["501 Option not recognized."]),
        ])
        feat = c.cmd("FEAT")
        self.assertIn(" MLST size*;Type*;Modify;", feat)
        self.assertEqual(c.cmd("OPTS MLST"), ["200 MLST OPTS"])
        self.assertIn(" MLST size;Type;Modify;", c.cmd("FEAT"))

    def test_syst_and_stat(self):
        c = self.raw()
        self.check(c, [("SYST", ["530 Not logged in."]), ("STAT", ["530 Not logged in."])])
        c.cmd("USER demo")
        c.cmd("PASS demo")
        self.check(c, [("SYST", ["215 UNIX Type: L8"]), ("STAT", ["211 End of Status"])])
        self.assertIsNotNone(self.tree.wait_log(lambda m: m == "Stat - не реализовано"))

    def test_ftplib_sees_the_same(self):
        f = ftplib.FTP(timeout=10)
        f.connect(self.HOST, self.tree.port)
        self.addCleanup(f.close)
        self.assertEqual(f.sendcmd("FEAT").splitlines()[0], "211-Extensions supported:")
        f.login("demo", "demo")
        self.assertEqual(f.sendcmd("SYST"), "215 UNIX Type: L8")
        self.assertEqual(f.sendcmd("SITE ZONE"), "210 " + zone_text())
        with self.assertRaises(ftplib.error_perm) as ctx:
            f.sendcmd("SITE CHMOD 755 x.txt")
        self.assertEqual(str(ctx.exception), "500 Invalid SITE command.")

    def test_security_commands(self):
        c = self.raw()
        table = [
            ("AUTH TLS", ["500 'AUTH TLS': command not understood."]),
            ("PBSZ 0", ["500 'PBSZ 0': command not understood."]),
            ("PROT P", ['550 "PROT" Command not implemented.']),
            ("SSCN ON", ['550 "SSCN" Command not implemented.']),
            ("CLNT probe 1.0", ["200 Noted."]),
        ]
        self.check(c, table)
        c.cmd("USER demo")
        c.cmd("PASS demo")
        self.check(c, table)

    # -- SITE --------------------------------------------------------------
    def test_site_zone_without_login(self):
        c = self.raw()
        self.assertEqual(c.cmd("SITE ZONE"), ["210 " + zone_text()])
        self.assertEqual(c.cmd("SITE HELP"), ["530 Not logged in."])

    def test_site_help(self):
        c = self.raw(login=True)
        c.send(b"SITE HELP\r\n")
        self.assertEqual(read_exact_reply(c, b"214 "),
                         b"214-The following SITE commands are supported:\r\n214     ZONE      \r\n")

    def test_site_chgrp_only_logs(self):
        c = self.raw(login=True)
        home = self.tree.home_path("demo")
        before = sorted(os.listdir(home))
        self.assertEqual(c.cmd("SITE CHGRP staff report.txt"),
                         ["200 CHGRP staff report.txt Command successful."])
        self.assertIsNotNone(self.tree.wait_log(lambda m: m == "SSiteCHGRP - не реализовано"))
        self.assertEqual(sorted(os.listdir(home)), before)

    def test_site_refusals(self):
        c = self.raw(login=True)
        self.check(c, [
            ("SITE CHMOD 755 a.txt", ["500 Invalid SITE command."]),
            ("SITE ATTRIB +R a.txt", ["500 Invalid SITE command."]),
            ("SITE UTIME 20240115120000 a.txt", ["500 Invalid SITE command."]),
            ("SITE CHOWN demo a.txt", ["500 Invalid SITE command."]),
            ("SITE UMASK 022", ['550 "UMASK" Command not implemented.']),
            ("SITE UTIME x a.txt", ["500 'UTIME x a.txt': command not understood."]),
            ("site foo bar", ["500 'SITE foo bar': command not understood."]),
            ("SITE", ["500 'SITE ': command not understood."]),
        ])

    # -- COMB and checksums ------------------------------------------------
    def test_comb_answers_success_and_logs(self):
        c = self.raw()
        self.assertEqual(c.cmd('COMB "t.bin" "a" "b"'), ["530 Not logged in."])
        c.cmd("USER demo")
        c.cmd("PASS demo")
        home = self.tree.home_path("demo")
        before = sorted(os.listdir(home))
        self.assertEqual(c.cmd('COMB "t.bin" "a" "b"'), ["250 File Operation Successful"])
        self.assertIsNotNone(self.tree.wait_log(lambda m: m == "OnCombineFiles - не реализовано"))
        self.assertEqual(sorted(os.listdir(home)), before)
        self.assertEqual(c.cmd("COMB t.bin a"), ["501 Error in parameters to COMB"])

    def test_checksums_are_not_offered(self):
        c = self.raw()
        self.check(c, [
            ("XCRC a.txt", ["530 Not logged in."]),
            ("MD5 a.txt", ["530 Not logged in."]),
            ("XMD5 a.txt", ["500 'XMD5 a.txt': command not understood."]),
        ])
        c.cmd("USER demo")
        c.cmd("PASS demo")
        self.check(c, [
            ("XCRC a.txt", ['550 "XCRC" Command not implemented.']),
            ("XCRC a.txt 0 10", ['550 "XCRC" Command not implemented.']),
            ("MD5 a.txt", ["500 'MD5 a.txt': command not understood."]),
            ("MMD5 a.txt, b.txt", ["500 'MMD5 a.txt, b.txt': command not understood."]),
            ("XMD5 a.txt", ["500 'XMD5 a.txt': command not understood."]),
        ])

    # -- STAT while a download runs ------------------------------------------
    def test_stat_during_transfer(self):
        size = 24 * 1024 * 1024
        path = self.tree.home_path("demo", "big.bin")
        with open(path, "wb") as f:
            f.write(b"\xa5" * size)
        self.addCleanup(os.remove, path)
        c = self.raw(login=True)
        self.assertEqual(c.cmd("TYPE I")[0][:3], "200")
        reply = c.cmd("EPSV")[0]
        port = int(reply.split("|||")[1].split("|")[0])
        data = socket.create_connection((self.HOST, port), timeout=10)
        self.addCleanup(data.close)
        c.send("RETR big.bin\r\n")
        self.assertEqual(c.read_reply()[0][:3], "150")
        received = len(data.recv(65536))
        c.send("STAT\r\n")
        # Read the data slowly until the STAT answer has come on the control connection.
        stat, deadline = None, time.time() + 20
        while stat is None and time.time() < deadline:
            if b"\r\n" in c.buf:
                stat = c.read_reply()
                break
            readable, _, _ = select.select([c.sock, data], [], [], 1.0)
            if c.sock in readable:
                stat = c.read_reply()
            elif data in readable:
                chunk = data.recv(16384)
                if not chunk:
                    break
                received += len(chunk)
                time.sleep(0.002)
        self.assertEqual(stat, ["211 End of Status"])
        self.assertLess(received, size, "the STAT answer came only after the transfer")
        data.settimeout(20)
        while True:
            chunk = data.recv(1 << 20)
            if not chunk:
                break
            received += len(chunk)
        self.assertEqual(received, size)
        self.assertEqual(c.read_reply()[0][:3], "226")


class InfoIPv4(InfoBase, unittest.TestCase):
    HOST = "127.0.0.1"


@unittest.skipUnless(harness.host_has_ipv6(), "no IPv6 on this host")
class InfoIPv6(InfoBase, unittest.TestCase):
    HOST = "::1"


class InfoWithOtherClients(harness.ServiceTestCase):
    """curl and lftp send SITE and informational commands as any user would."""

    def test_curl_quote_site_chgrp(self):
        r = subprocess.run(["curl", "-sS", "-v", "--max-time", "20", "-Q", "SITE CHGRP staff a.txt",
                            self.tree.url("")], capture_output=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr.decode("utf-8", "replace"))
        self.assertIn(b"< 200 CHGRP staff a.txt Command successful.", r.stderr)

    def test_lftp_quote(self):
        script = "quote SITE ZONE; quote SYST; quote SITE CHMOD 755 a.txt; quit"
        r = subprocess.run(["lftp", "-u", "demo,demo", "-p", str(self.tree.port), "-e",
                            "set cmd:fail-exit no; set net:max-retries 1; set net:timeout 10; " + script,
                            "127.0.0.1"], capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
        out = r.stdout.decode("utf-8", "replace") + r.stderr.decode("utf-8", "replace")
        self.assertIn("210 " + zone_text(), out)
        self.assertIn("215 UNIX Type: L8", out)
        self.assertIn("500 Invalid SITE command.", out)


if __name__ == "__main__":
    unittest.main()
