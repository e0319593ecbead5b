"""What the automation tests share: checks that print one line each and a summary, waits with
a deadline, the processes a program started and its run folders, free ports and WebDriver
drivers of the test's own."""

import contextlib
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request

DRIVER = "/usr/bin/WebKitWebDriver"
DEADLINE = 20  # seconds, for every wait on the program

results = []


@contextlib.contextmanager
def check(name):
    """One check: its failure is recorded and the next check goes on."""
    try:
        yield
        results.append((name, None))
        print("ok    %s" % name, flush=True)
    except Exception as error:  # noqa: BLE001 - every failure is reported the same way
        reason = "%s: %s" % (type(error).__name__, str(error).strip().splitlines()[0]
                             if str(error).strip() else "")
        results.append((name, reason))
        print("FAIL  %s\n      %s" % (name, reason), flush=True)
        traceback.print_exc(limit=3)


def run_groups(groups, *args):
    """Runs each group of checks; a group that could not run is a failure of its own."""
    for group in groups:
        try:
            group(*args)
        except Exception as error:  # noqa: BLE001 - a group that could not run is a failure
            results.append((group.__name__, repr(error)))
            print("FAIL  %s could not run: %r" % (group.__name__, error), flush=True)
            traceback.print_exc(limit=3)


def summary():
    """Prints the closing lines and gives the exit status."""
    failed = [name for name, reason in results if reason]
    print("\n%d checks: %d passed, %d failed" % (len(results), len(results) - len(failed),
                                                  len(failed)))
    for name in failed:
        print("  failed: %s" % name)
    return 1 if failed else 0


def wait_for(condition, what, deadline=DEADLINE):
    """Polls `condition` until it gives a true value, for at most `deadline` seconds."""
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("not within %d s: %s" % (deadline, what))
        time.sleep(0.05)


def expect(actual, expected, what):
    if actual != expected:
        raise AssertionError("%s: %r, expected %r" % (what, actual, expected))


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                if int(fields[1]) == pid:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def descendants(pid):
    found = children(pid)
    for child in list(found):
        found += descendants(child)
    return found


def run_folders(pid):
    base = tempfile.gettempdir()
    return [name for name in os.listdir(base) if name.startswith("keshie-run-%d-" % pid)]


def ended(pid):
    """The process has gone (a zombie that its parent has yet to reap counts as gone)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def stop(pid):
    """Ends a program that this test started and that did not end by itself."""
    if ended(pid):
        return
    os.kill(pid, signal.SIGTERM)
    with contextlib.suppress(AssertionError):
        wait_for(lambda: ended(pid), "the program ends on SIGTERM", 10)
    if not ended(pid):
        os.kill(pid, signal.SIGKILL)


def options(program, args=()):
    """Selenium's WebKitGTK options for a session of the program: its binary, the automation
    flag (the driver adds it only for its own browser), `args`, and the browser name (the
    options ask for "MiniBrowser" otherwise)."""
    from selenium.webdriver.webkitgtk.options import Options
    chosen = Options()
    chosen.binary_location = program
    for arg in ("--automation",) + tuple(args):
        chosen.add_argument(arg)
    chosen.set_capability("browserName", "KeshIE")
    return chosen


def free_port():
    """A port that no one listens on now (the kernel's pick)."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def status(port):
    """The driver's /status answer on `port`, or None while nothing answers there."""
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d/status" % port, timeout=2) as answer:
            return json.loads(answer.read())
    except (OSError, ValueError):
        return None


class Driver:
    """A WebKitWebDriver of the test's own on a free port, ready once it answers /status."""

    def __init__(self, log=None):
        self.port = free_port()
        self.process = subprocess.Popen([DRIVER, "--port=%d" % self.port],
                                        stdout=log or subprocess.DEVNULL,
                                        stderr=subprocess.STDOUT if log else subprocess.DEVNULL)
        self.url = "http://127.0.0.1:%d" % self.port

    def wait_ready(self, deadline=DEADLINE):
        wait_for(lambda: status(self.port) or self.process.poll() is not None,
                 "the driver on port %d answers" % self.port, deadline)
        if self.process.poll() is not None:
            raise AssertionError("the driver on port %d ended (status %d)"
                                 % (self.port, self.process.returncode))

    def program(self):
        """The program that the driver started for its session."""
        programs = children(self.process.pid)
        if len(programs) != 1:
            raise AssertionError("the driver runs %d programs" % len(programs))
        return programs[0]

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def program_args():
    """PROGRAM [VERSION] from the command line."""
    if len(sys.argv) < 2:
        sys.exit("usage: %s PROGRAM [VERSION]" % sys.argv[0])
    return sys.argv[1], (sys.argv[2] if len(sys.argv) > 2 else "")
