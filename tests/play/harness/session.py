"""Drives the real tolvak binary over its standard input and output, as a front end or
a person at the console would, and checks what comes back.

An Engine is one running program. Output is collected by a reader thread into one text
stream; expect() waits for a regular expression to appear after the point reached by
the previous expect(), so checks follow the conversation in order. With pty=True the
program runs on a pseudo-terminal (it then sees a console and prints its prompts).
"""
import os
import pty
import re
import subprocess
import sys
import tempfile
import threading
import time

MOVE_RE = re.compile(r'^move ([a-h][1-8][a-h][1-8][NBRQnbrq]?)\s*$', re.M)


class SessionError(AssertionError):
    pass


class Engine:
    def __init__(self, binary, cwd=None, args=(), use_pty=False, name="tolvak"):
        self.name = name
        self.cwd = cwd or tempfile.mkdtemp(prefix="tolvak-play-")
        self.text = ""
        self.cursor = 0
        self.log = []  # ("<" or ">", time, text)
        self.lock = threading.Condition()
        self.closed = False
        self.start = time.monotonic()
        # These sessions test the search: the built-in opening book would answer the
        # first moves at once.
        args = ("book off", *args)
        if use_pty:
            master, slave = pty.openpty()
            self.proc = subprocess.Popen([binary, *args], cwd=self.cwd, stdin=slave, stdout=slave,
                                         stderr=subprocess.STDOUT, close_fds=True)
            os.close(slave)
            self.out_fd = master
            self.in_fd = master
        else:
            self.proc = subprocess.Popen([binary, *args], cwd=self.cwd, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.out_fd = self.proc.stdout.fileno()
            self.in_fd = self.proc.stdin.fileno()
        self.pty = use_pty
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.out_fd, 65536)
            except OSError:
                data = b""
            with self.lock:
                if not data:
                    self.closed = True
                    self.lock.notify_all()
                    return
                chunk = data.decode("latin-1").replace("\r\n", "\n")
                self.text += chunk
                self.log.append(("<", time.monotonic() - self.start, chunk))
                self.lock.notify_all()

    def send(self, line):
        self.log.append((">", time.monotonic() - self.start, line))
        try:
            os.write(self.in_fd, (line + "\n").encode())
        except OSError as e:
            raise SessionError("%s: cannot send %r: %s" % (self.name, line, e))

    def expect(self, pattern, timeout=10.0, what=None):
        """Waits for pattern after the cursor; returns the match and moves past it."""
        rx = re.compile(pattern, re.M)
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                m = rx.search(self.text, self.cursor)
                if m:
                    self.cursor = m.end()
                    return m
                left = deadline - time.monotonic()
                if left <= 0 or (self.closed and not rx.search(self.text, self.cursor)):
                    if self.closed and left > 0:
                        reason = "output ended"
                    else:
                        reason = "timed out after %.1fs" % timeout
                    raise SessionError("%s: expected %s (%s)\n--- unread output ---\n%s" %
                                       (self.name, what or repr(pattern), reason, self.text[self.cursor:][-3000:]))
                self.lock.wait(min(left, 0.2))

    def expect_not(self, pattern, seconds, what=None):
        """Fails when pattern shows up after the cursor within the given seconds."""
        rx = re.compile(pattern, re.M)
        deadline = time.monotonic() + seconds
        with self.lock:
            while time.monotonic() < deadline and not self.closed:
                self.lock.wait(0.1)
            m = rx.search(self.text, self.cursor)
            if m:
                raise SessionError("%s: unexpected %s: %r" % (self.name, what or pattern, m.group(0)))

    def unread(self):
        with self.lock:
            return self.text[self.cursor:]

    def skip(self):
        """Moves the cursor to the end of what has arrived."""
        with self.lock:
            self.cursor = len(self.text)

    def close_input(self):
        if self.pty:
            os.write(self.in_fd, b"\x04")
        else:
            self.proc.stdin.close()

    def wait(self, timeout=10.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise SessionError("%s: did not exit within %.0fs" % (self.name, timeout))

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def transcript(self):
        lines = []
        for way, t, text in self.log:
            for part in text.splitlines() or [""]:
                lines.append("%7.2f %s %s" % (t, way, part))
        return "\n".join(lines)


def game_records(path):
    """The records of a game move file: one "%9s\\n" record per half-move."""
    data = open(path, "rb").read()
    if len(data) % 10:
        raise SessionError("%s: %d bytes is not a whole number of 10-byte records" % (path, len(data)))
    records = []
    for i in range(0, len(data), 10):
        rec = data[i:i + 10]
        if rec[9:10] != b"\n":
            raise SessionError("%s: record %d does not end in a newline: %r" % (path, i // 10, rec))
        records.append(rec[:9].decode().strip())
    return records


class Suite:
    """Runs named checks, prints one line each, and the transcript of a failure."""

    def __init__(self, binary):
        self.binary = binary
        self.failures = 0
        self.engines = []

    def engine(self, **kw):
        e = Engine(self.binary, **kw)
        self.engines.append(e)
        return e

    def run(self, name, check):
        self.engines = []
        t0 = time.monotonic()
        try:
            check(self)
            print("ok    %-40s %.1fs" % (name, time.monotonic() - t0))
        except Exception as e:  # a failed check, whatever raised it
            self.failures += 1
            print("FAIL  %-40s %s" % (name, e))
            for eng in self.engines:
                print("--- transcript of %s (in %s) ---" % (eng.name, eng.cwd))
                print(eng.transcript()[-6000:])
        finally:
            for eng in self.engines:
                eng.kill()
        sys.stdout.flush()

    def finish(self):
        if self.failures:
            print("%d check(s) failed" % self.failures)
            sys.exit(1)


def require(condition, message):
    if not condition:
        raise SessionError(message)
