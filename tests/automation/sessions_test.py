#!/usr/bin/python3
"""Eight WebDriver sessions at once on one machine, each its own WebKitWebDriver on a port of
its own and its own program: each sets a cookie and local storage on the same page of the
test's 127.0.0.1 server and sees only its own; after the sessions quit, and again after their
drivers are killed, no program, engine process or run folder of theirs is left.

Usage: sessions_test.py PROGRAM. Runs on the display it is given (with-xvfb.sh). Prints one
line per check and a summary; exits 1 when a check failed.
"""

import concurrent.futures
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_pages  # noqa: E402
from harness import (Driver, check, descendants, ended, expect, options,  # noqa: E402
                     program_args, run_folders, run_groups, stop, summary, wait_for)

from selenium import webdriver  # noqa: E402

PROGRAM, _ = program_args()
SESSIONS = 8
# Eight programs starting at once on two cores take their time; so do their engines' ends.
START_DEADLINE = 90
END_DEADLINE = 60


class Run:
    """One driver, its session and the program it started, with what that program left."""

    def __init__(self, index):
        self.index = index
        self.driver = Driver()
        self.session = None
        self.pid = None
        self.engine = []
        self.folders = []

    def start(self):
        self.driver.wait_ready(START_DEADLINE)
        self.session = webdriver.Remote(self.driver.url, options=options(PROGRAM))
        self.pid = self.driver.program()
        return self

    def store(self, site):
        """Sets this session's cookie and local storage on the shared page, then loads it
        again, so that the server sees which cookies come with the request."""
        d = self.session
        d.get(site.url("/one"))
        d.execute_script("document.cookie = 'who=%d; path=/'; "
                         "localStorage.setItem('who', '%d')" % (self.index, self.index))
        d.get(site.url("/one?%d" % self.index))

    def seen(self):
        return self.session.execute_script(
            "return [document.cookie, Object.keys(localStorage).map(k => k + '=' +"
            " localStorage.getItem(k)).join(';')]")

    def note(self):
        """What the program runs and holds while the session goes on."""
        self.engine = descendants(self.pid)
        self.folders = run_folders(self.pid)

    def left(self):
        """What is still there of it: the program, its engine processes, its run folder."""
        return ([pid for pid in [self.pid] + self.engine if not ended(pid)], run_folders(self.pid))

    def clean_up(self):
        """Ends what this test started, whatever the checks found."""
        if self.pid:
            for pid in [self.pid] + self.engine:
                stop(pid)
        self.driver.close()


def at_once(runs, call):
    """Calls `call` on every run at the same time; gives the results in the runs' order."""
    with concurrent.futures.ThreadPoolExecutor(len(runs)) as pool:
        return list(pool.map(call, runs))


def start_all():
    runs = [Run(i) for i in range(SESSIONS)]
    began = time.monotonic()
    try:
        at_once(runs, Run.start)
    except Exception:
        for run in runs:
            run.clean_up()
        raise
    print("      %d sessions started in %.1f s" % (SESSIONS, time.monotonic() - began))
    return runs


def sessions_apart(site, runs, how):
    with check("%s: eight sessions, eight drivers on ports of their own, eight programs"
               % how):
        expect(len({run.driver.port for run in runs}), SESSIONS, "ports")
        expect(len({run.pid for run in runs}), SESSIONS, "programs")
        expect(all(run.session.capabilities.get("browserName") == "KeshIE" for run in runs),
               True, "every session's browser name")
    with check("%s: each run folder is its own and each sees only its own cookie and "
               "local storage" % how):
        with site.lock:
            site.requests.clear()
        at_once(runs, lambda run: run.store(site))
        for run in runs:
            run.note()
            expect(len(run.folders), 1, "run folders of session %d" % run.index)
            expect(run.seen(), ["who=%d" % run.index, "who=%d" % run.index],
                   "cookie and storage in session %d" % run.index)
            asked = [r for r in site.seen("/one") if r["query"] == str(run.index)]
            expect([r["cookie"] for r in asked], ["who=%d" % run.index],
                   "cookies sent by session %d" % run.index)


def nothing_left(runs, how):
    with check("%s: no program, engine process or run folder is left" % how):
        wait_for(lambda: all(run.left() == ([], []) for run in runs),
                 "every program, engine process and run folder goes", END_DEADLINE)


def quit_all(site):
    runs = start_all()
    try:
        sessions_apart(site, runs, "quit")
        at_once(runs, lambda run: run.session.quit())
        nothing_left(runs, "quit")
    finally:
        for run in runs:
            run.clean_up()


def kill_drivers(site):
    runs = start_all()
    try:
        sessions_apart(site, runs, "drivers killed")
        for run in runs:
            run.driver.process.send_signal(signal.SIGKILL)
        for run in runs:
            run.driver.process.wait()
        nothing_left(runs, "drivers killed")
    finally:
        for run in runs:
            run.clean_up()


if __name__ == "__main__":
    site = site_pages.Site()
    run_groups((quit_all, kill_drivers), site)
    site.close()
    sys.exit(summary())
