#!/usr/bin/python3
"""Capture mode of the real program: KeshIE --screenshot=FILE.png [--viewport=LIST] ADDRESS
saves the pictures and ends with status 0; a refused port or a load that never ends gives
status 1 and one line on standard error, with the picture of what is shown.

Usage: capture_test.py PROGRAM. Runs on the display it is given (with-xvfb.sh).
"""

import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_pages  # noqa: E402
from harness import check, expect, run_groups, summary  # noqa: E402

PROGRAM = sys.argv[1]
RUN_DEADLINE = 60  # seconds for a whole capture run

site_pages.PAGES["/tall"] = """<title>Tall</title><style>body { margin: 0 }</style>
<div style="height: 1500px; background: rgb(0, 160, 0)">tall</div>
<script>console.warn('tall page')</script>"""
CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                       "check-console.py")


def png_size(path):
    with open(path, "rb") as file:
        data = file.read(24)
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError("%s is not a PNG" % path)
    return struct.unpack(">II", data[16:24])


def capture(args):
    return subprocess.run([PROGRAM] + args, capture_output=True, text=True,
                          timeout=RUN_DEADLINE)


def refused_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def captures(site):
    folder = tempfile.mkdtemp(prefix="keshie-capture-")
    with check("three viewports give three pictures of exactly their widths, and no FILE.png; "
               "the network and console logs hold"):
        shot = os.path.join(folder, "new", "page.png")
        har = os.path.join(folder, "har")
        console = os.path.join(folder, "console.jsonl")
        run = capture(["--screenshot=" + shot, "--viewport=390x844,768x1024,1280x800",
                       "--screenshot-delay=100", "--har-dir=" + har, "--console-log=" + console,
                       site.url("/tall")])
        expect((run.returncode, run.stderr), (0, ""), "status and standard error")
        expect(sorted(os.listdir(os.path.dirname(shot))),
               ["page-1280x800.png", "page-390x844.png", "page-768x1024.png"], "the files")
        for width in (390, 768, 1280):
            size = png_size(os.path.join(folder, "new", "page-%dx%d.png" % (
                width, {390: 844, 768: 1024, 1280: 800}[width])))
            expect(size, (width, 1500), "the picture at %d" % width)
        expect(len(os.listdir(har)), 1, "the page's HAR files")
        lines = subprocess.run(["/usr/bin/python3", CHECKER, console], capture_output=True,
                               text=True, timeout=RUN_DEADLINE)
        expect((lines.returncode, lines.stdout.split(" | ")[:3]), (0, ["warn", "console",
                                                                       "tall page"]),
               "the console file")
    with check("a page that asks (alert, confirm, prompt) as it loads: answered at once, the "
               "picture taken"):
        shot = os.path.join(folder, "asks.png")
        run = capture(["--screenshot=" + shot, "--screenshot-delay=0", "--screenshot-timeout=20",
                       site.url("/asks")])
        expect((run.returncode, run.stderr), (0, ""), "status and standard error")
        expect(png_size(shot)[0] > 0, True, "the picture")
    with check("a page that never answers: status 1 and one line once the time-out and the "
               "pictures' grace have passed"):
        shot = os.path.join(folder, "busy.png")
        run = capture(["--screenshot=" + shot, "--screenshot-delay=0", "--screenshot-timeout=2",
                       "data:text/html,<title>Busy</title><script>while(true){}</script>"])
        expect(run.returncode, 1, "status")
        expect(len(run.stderr.splitlines()), 1, "lines on standard error: %r" % run.stderr)
        expect("没有响应" in run.stderr, True, run.stderr)
    with check("a refused port: status 1, one line, and the error page's picture"):
        shot = os.path.join(folder, "refused.png")
        address = "http://127.0.0.1:%d/" % refused_port()
        run = capture(["--screenshot=" + shot, address])
        expect(run.returncode, 1, "status")
        expect(len(run.stderr.splitlines()), 1, "lines on standard error: %r" % run.stderr)
        expect(run.stderr.startswith("KeshIE：") and address in run.stderr, True, run.stderr)
        expect(png_size(shot)[0] > 0, True, "the picture")
    with check("a load that never ends: status 1 after the time-out"):
        shot = os.path.join(folder, "slow.png")
        run = capture(["--screenshot=" + shot, "--screenshot-timeout=2", site.url("/slow")])
        expect(run.returncode, 1, "status")
        expect(len(run.stderr.splitlines()), 1, "lines on standard error: %r" % run.stderr)
        expect("2 秒" in run.stderr, True, run.stderr)
        expect(os.path.exists(shot), True, "the picture of what is shown")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    site = site_pages.Site()
    run_groups((captures,), site)
    site.close()
    sys.exit(summary())
