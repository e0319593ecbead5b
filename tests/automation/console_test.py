#!/usr/bin/python3
"""The console log of the real program: a run killed with SIGKILL keeps every line written
before, and a WebDriver session's pages write theirs into the file named on its command line.
Every file is checked as JSON Lines against its schema (tests/support/check-console.py).

Usage: console_test.py PROGRAM. Runs on the display it is given (with-xvfb.sh).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_pages  # noqa: E402
from harness import (DEADLINE, DRIVER, check, children, ended, expect, options,  # noqa: E402
                     run_groups, stop, summary, wait_for)

from selenium import webdriver  # noqa: E402

PROGRAM = sys.argv[1]
CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                       "check-console.py")

site_pages.PAGES.update({
    "/talk": """<title>Talk</title><script>
console.log('one'); console.warn('two'); console.error('three');
setTimeout(() => { throw new Error('four'); }, 0);
</script>""",
    "/driven": "<title>Driven</title><script>console.info('driven page')</script>",
})


def lines_of(path):
    """The file's lines as the checker gives them; a file that fails the check fails."""
    run = subprocess.run(["/usr/bin/python3", CHECKER, path], capture_output=True, text=True,
                         timeout=DEADLINE)
    if run.returncode != 0:
        raise AssertionError("not a valid console log: %s" % run.stderr.strip())
    return run.stdout.splitlines()


def line_count(path):
    try:
        with open(path, "rb") as file:
            return file.read().count(b"\n")
    except OSError:
        return 0


def killed_run(site):
    folder = tempfile.mkdtemp(prefix="keshie-console-")
    path = os.path.join(folder, "new", "console.jsonl")
    with check("a run killed with SIGKILL keeps every line written before"):
        program = subprocess.Popen([PROGRAM, "--console-log=" + path, site.url("/talk")],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: line_count(path) >= 4, "the page's four lines in the file")
            os.kill(program.pid, signal.SIGKILL)
            program.wait(DEADLINE)
        finally:
            stop(program.pid)
        page = site.url("/talk")
        expect(lines_of(path), [
            "log | console | one | %s | 2 | null | %s | null" % (page, page),
            "warn | console | two | %s | 2 | null | %s | null" % (page, page),
            "error | console | three | %s | 2 | null | %s | null" % (page, page),
            "error | error | Error: four | %s | 3 | null | %s | null" % (page, page),
        ], "the lines")
    shutil.rmtree(folder, ignore_errors=True)


def driven_session(site):
    folder = tempfile.mkdtemp(prefix="keshie-console-")
    path = os.path.join(folder, "console.jsonl")
    with check("under a WebDriver session the file holds the session page's messages"):
        driver = webdriver.WebKitGTK(executable_path=DRIVER,
                                     options=options(PROGRAM, ["--console-log=" + path]))
        program = children(driver.service.process.pid)
        try:
            driver.get(site.url("/driven"))
            wait_for(lambda: line_count(path) >= 1, "the session page's line")
            page = site.url("/driven")
            expect(lines_of(path), ["info | console | driven page | %s | 1 | null | %s | null"
                                    % (page, page)], "the lines")
        finally:
            driver.quit()
            for pid in program:
                wait_for(lambda: ended(pid), "the program ends")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    site = site_pages.Site()
    run_groups((killed_run, driven_session), site)
    site.close()
    sys.exit(summary())
