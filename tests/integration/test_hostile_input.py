"""Hostile and malformed input on the control connection: over-long lines,
Telnet sequences, binary garbage, malformed PORT/EPRT arguments and many
connections at once. The service must answer or drop the offender, never die,
and other sessions must keep working throughout."""
import os
import random
import socket
import threading
import time
import unittest

import harness

IAC, DONT, DO, WONT, WILL, SB, SE, IP, DM = 255, 254, 253, 252, 251, 250, 240, 244, 242


class HostileInputTest(harness.ServiceTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(cls.tree.home_path("demo", "f.txt"), "wb") as f:
            f.write(b"hello" * 1000)

    def setUp(self):
        # A well-behaved session that must stay usable through every test.
        self.bystander = self.tree.ftp()
        self.addCleanup(self.bystander.close)

    def tearDown(self):
        self.assertIsNone(self.tree.proc.poll(), "service ended: " + self.tree.output())
        self.assertEqual(self.bystander.size("f.txt"), 5000)

    def login(self):
        c = self.tree.raw()
        self.addCleanup(c.close)
        self.assertEqual(c.cmd("USER demo")[0][:3], "331")
        self.assertEqual(c.cmd("PASS demo")[-1][:3], "230")
        return c


class LongLines(HostileInputTest):
    def test_over_long_lines_are_refused_and_the_session_goes_on(self):
        c = self.login()
        for size in (8193, 70000, 1 << 20):
            with self.subTest(size=size):
                self.assertEqual(c.cmd("NOOP " + "x" * size), ["500 Command line too long."])
                self.assertEqual(c.cmd("PWD"), ['257 "/" is working directory.'])

    def test_line_at_the_bound_is_taken_whole(self):
        c = self.login()
        line = "SIZE " + "a" * (8192 - 5)
        self.assertEqual(c.cmd(line)[0][:3], "550")

    def test_long_line_without_end_does_not_hold_others(self):
        hog = self.tree.raw()
        self.addCleanup(hog.close)
        hog.send(b"X" * (4 << 20))   # never ends its line
        self.assertEqual(self.bystander.voidcmd("NOOP")[:3], "200")
        hog.send(b"\r\n")
        self.assertEqual(hog.read_reply(), ["500 Command line too long."])


class TelnetSequences(HostileInputTest):
    def test_option_offers_are_refused(self):
        c = self.login()
        cases = [(bytes([IAC, WILL, 1]), bytes([IAC, DONT, 1])),
                 (bytes([IAC, DO, 3]), bytes([IAC, WONT, 3])),
                 (bytes([IAC, WONT, 5]), b""),
                 (bytes([IAC, DONT, 24]), b"")]
        for offer, answer in cases:
            with self.subTest(offer=offer):
                c.send(offer + b"PWD\r\n")
                self.assertEqual(c.read_raw_line(), answer + b'257 "/" is working directory.')

    def test_sequences_inside_a_command(self):
        c = self.login()
        cases = [bytes([IAC, SB, 24]) + b"junk\xff\x00junk" + bytes([IAC, SE]) + b"PWD",   # sub-negotiation
                 b"XYZ" + bytes([IAC, IP]) + b"discarded" + bytes([IAC, DM]) + b"PWD",     # interrupt
                 b"PWDX" + bytes([IAC, 247]),                                               # erase character
                 b"garbage" + bytes([IAC, 248]) + b"PWD",                                   # erase line
                 b"P" + bytes([IAC, 241]) + b"WD"]                                          # no operation
        for sent in cases:
            with self.subTest(sent=sent):
                c.send(sent + b"\r\n")
                self.assertEqual(c.read_reply(), ['257 "/" is working directory.'])

    def test_doubled_iac_is_a_data_byte(self):
        c = self.login()
        c.send(b"SIZE a" + bytes([IAC, IAC]) + b"b\r\n")
        self.assertEqual(c.read_reply()[0][:3], "550")
        self.assertEqual(c.cmd("PWD"), ['257 "/" is working directory.'])

    def test_unterminated_sub_negotiation_swallows_only_its_session(self):
        c = self.login()
        c.send(bytes([IAC, SB, 24]) + b"x" * 100000 + b"\r\nPWD\r\n")
        self.assertEqual(self.bystander.voidcmd("NOOP")[:3], "200")
        c.send(bytes([IAC, SE]) + b"PWD\r\n")
        self.assertEqual(c.read_reply(), ['257 "/" is working directory.'])


class MalformedDataPorts(HostileInputTest):
    CASES = [("PORT", "500"), ("PORT ,,,,,", "500"), ("PORT 1,2,3,4,5", "500"),
             ("PORT a,b,c,d,e,f", "500"), ("PORT 127,0,0,1,300,1", "501"),
             ("PORT 127,0,0,1,-1,5", "501"), ("PORT 999999999999999999999999,1,1,1,1,1", "501"),
             ("PORT 127,0,0,1,99999999999999999999,1", "500"),
             ("EPRT", "501"), ("EPRT x", "522"), ("EPRT |", "522"), ("EPRT ||||", "522"),
             ("EPRT |1|127.0.0.1|99999999999999999999|", "500"), ("EPRT |1|127.0.0.1|65536|", "500"),
             ("EPRT |1|127.0.0.1|-1|", "500"), ("EPRT |1||5000|", "500"), ("EPRT |9|x|y|", "522"),
             ("EPSV 99999999999999999999", "522"), ("EPSV x", "522")]

    def test_each_is_refused_and_the_session_goes_on(self):
        c = self.login()
        for line, code in self.CASES:
            with self.subTest(line=line):
                reply = c.cmd(line)
                self.assertEqual((len(reply), reply[0][:3]), (1, code), reply)
                self.assertEqual(c.cmd("PWD"), ['257 "/" is working directory.'])

    def test_transfer_after_a_refused_port_fails_cleanly(self):
        c = self.login()
        self.assertEqual(c.cmd("PORT 127,0,0,1,300,1")[0][:3], "501")
        self.assertEqual(c.cmd("RETR f.txt")[0][:3], "425")
        self.assertEqual(c.cmd("PWD"), ['257 "/" is working directory.'])


class Garbage(HostileInputTest):
    @staticmethod
    def garbage(rng, count):
        out = b""
        for _ in range(count):
            out += bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 200)))
            out += rng.choice([b"\r\n", b"\n", b"\r\x00"])
        return out

    def test_binary_lines_before_and_after_login(self):
        rng = random.Random(20240611)
        for logged_in in (False, True):
            with self.subTest(logged_in=logged_in):
                c = self.login() if logged_in else self.tree.raw()
                c.send(self.garbage(rng, 300))
                # Whatever the garbage did (even QUIT or a new login), the
                # service still answers this connection or closed it cleanly.
                try:
                    c.sock.settimeout(5)
                    c.send(b"\r\nNOOP\r\n")
                except OSError:
                    pass
                c.close()

    def test_many_garbage_sessions_at_once(self):
        def hammer(seed):
            rng = random.Random(seed)
            try:
                s = socket.create_connection(("127.0.0.1", self.tree.port), timeout=10)
            except OSError:
                return
            with s:
                try:
                    if seed % 2:
                        s.sendall(b"USER demo\r\nPASS demo\r\n")
                    s.sendall(self.garbage(rng, 100))
                    s.shutdown(socket.SHUT_WR)
                    while s.recv(65536):
                        pass
                except OSError:
                    pass

        threads = [threading.Thread(target=hammer, args=(seed,)) for seed in range(40)]
        for t in threads:
            t.start()
        self.assertEqual(self.bystander.size("f.txt"), 5000)
        for t in threads:
            t.join(30)
        self.assertFalse(any(t.is_alive() for t in threads))


class ManyConnections(HostileInputTest):
    def test_hundreds_of_idle_connections_and_a_working_session(self):
        idle = []
        try:
            for _ in range(200):
                idle.append(self.tree.raw())   # each one greeted
            fresh = self.tree.ftp()
            data = []
            fresh.retrbinary("RETR f.txt", data.append)
            self.assertEqual(b"".join(data), b"hello" * 1000)
            fresh.quit()
        finally:
            for c in idle:
                c.close()


class AbandonedPassiveWait(HostileInputTest):
    """A client that asks for a transfer and hangs up without connecting must
    not keep its session thread, listener and file until the passive time-out."""

    def resources(self):
        pid = self.tree.proc.pid
        return len(os.listdir(f"/proc/{pid}/fd")), len(os.listdir(f"/proc/{pid}/task"))

    def test_session_ends_soon_after_the_client_leaves(self):
        baseline = self.resources()
        for command in ("RETR f.txt", "LIST", "STOR abandoned.txt"):
            c = self.login()
            c.cmd("PASV")
            c.send(command + "\r\n")
            self.assertIn(c.read_reply()[0][:3], ("125", "150"))
            c.close()
        deadline = time.time() + 5
        while time.time() < deadline and self.resources() != baseline:
            time.sleep(0.1)
        self.assertEqual(self.resources(), baseline)


class PathEscapes(HostileInputTest):
    def test_climbing_stays_in_the_home_folder(self):
        c = self.login()
        outside = os.path.join(self.tree.root, "escaped")
        for path in ("../../../escaped", "/../../escaped", "..\\..\\..\\escaped", "/./../.././escaped",
                     "//..//..//escaped", "\\..\\..\\escaped"):
            with self.subTest(path=path):
                self.assertEqual(c.cmd("MKD " + path)[0][:3], "257")
                self.assertFalse(os.path.exists(outside))
                self.assertTrue(os.path.isdir(self.tree.home_path("demo", "escaped")))
                self.assertEqual(c.cmd("RMD " + path)[0][:3], "250")
        self.assertEqual(c.cmd("CWD ../../.."), ["250 CWD Command successful."])
        self.assertEqual(c.cmd("PWD"), ['257 "/" is working directory.'])
        self.assertEqual(c.cmd("SIZE ../../etc/users.ini")[0][:3], "550")


if __name__ == "__main__":
    unittest.main()
