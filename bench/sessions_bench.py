#!/usr/bin/python3
"""Sessions at once: 1, 4 and 8 WebDriver sessions side by side, each its own WebKitWebDriver
and its own KeshIE, each going through the real-pages loop of the benchmark (the first pages of
Debian's cmake-doc manual served from 127.0.0.1 as a plain static server does, each page
moving on to the next from its load event with a beacon). For each count it prints the time
from a session's request to its first page's beacon, the PSS of each session's process tree
(UI, web and network processes) once its loop is done, and the pages a second that the
sessions load together and each alone; and the machine's cores and load before and after.

Usage: sessions_bench.py PROGRAM [COUNT...]. Runs on the display it is given (with-xvfb.sh);
KESHIE_BENCH_RUNS rounds of each count (default 1), KESHIE_BENCH_REAL_PAGES pages a loop (30).
"""

import concurrent.futures
import email.utils
import http.server
import os
import statistics
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "automation"))
from harness import (Driver, descendants, ended, options, run_folders, stop,  # noqa: E402
                     wait_for)

from selenium import webdriver  # noqa: E402

PROGRAM = sys.argv[1]
COUNTS = [int(arg) for arg in sys.argv[2:]] or [1, 4, 8]
RUNS = int(os.environ.get("KESHIE_BENCH_RUNS", "1"))
ROOT = "/usr/share/doc/cmake-doc/html"
PAGES = int(os.environ.get("KESHIE_BENCH_REAL_PAGES", "30"))
WARM_UP = 2
TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css",
         ".js": "application/javascript", ".png": "image/png", ".gif": "image/gif",
         ".svg": "image/svg+xml", ".ico": "image/x-icon", ".txt": "text/plain; charset=utf-8"}
CHANGED = email.utils.formatdate(time.mktime((2022, 11, 30, 12, 0, 0, 0, 0, 0)), usegmt=True)


def loop_pages():
    pages = []
    for folder in ("manual", "command"):
        pages += sorted("%s/%s" % (folder, name) for name in os.listdir(os.path.join(ROOT, folder))
                        if name.endswith(".html"))
    return pages[:PAGES]


class Site:
    """The loop's pages and files; the beacons, by session, with the time each came."""

    def __init__(self):
        self.pages = loop_pages()
        self.next = {page: self.pages[(i + 1) % len(self.pages)]
                     for i, page in enumerate(self.pages)}
        self.beacons = {}
        self.lock = threading.Lock()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                site.answer(self)

            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length", "0")))
                site.answer(self)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.server.server_port, path)

    def seen(self, session):
        with self.lock:
            return list(self.beacons.get(session, []))

    def answer(self, handler):
        target = urllib.parse.urlsplit(handler.path)
        path = target.path.lstrip("/")
        if path == "loop-beacon":
            with self.lock:
                self.beacons.setdefault(target.query, []).append(time.monotonic())
            return self.send(handler, 204, b"", None)
        if handler.headers.get("If-Modified-Since"):
            return self.send(handler, 304, b"", None)
        file = os.path.join(ROOT, path)
        if ".." in path.split("/") or not os.path.isfile(file):
            return self.send(handler, 404, b"not here", "text/plain")
        with open(file, "rb") as opened:
            body = opened.read()
        if path in self.next:
            # The loop goes on until the session has loaded its pages; then it stays.
            done = len(self.seen(target.query)) >= WARM_UP + len(self.pages)
            script = ("<script>addEventListener('load', () => { navigator.sendBeacon("
                      "'/loop-beacon' + location.search); %s });</script>"
                      % ("" if done else "location.href = '/%s' + location.search;"
                         % self.next[path]))
            end = body.rfind(b"</body>")
            end = len(body) if end < 0 else end
            body = body[:end] + script.encode() + body[end:]
        self.send(handler, 200, body, TYPES.get(os.path.splitext(path)[1],
                                                 "application/octet-stream"))

    @staticmethod
    def send(handler, status, body, kind):
        try:
            handler.send_response(status)
            if kind:
                handler.send_header("Content-Type", kind)
            handler.send_header("Last-Modified", CHANGED)
            handler.send_header("Content-Length", str(len(body)))
            handler.end_headers()
            handler.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


def pss_kib(pid):
    total = 0
    for member in [pid] + descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % member) as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


class Session:
    def __init__(self, site, name):
        self.site = site
        self.name = name
        self.driver = Driver()
        self.session = None
        self.pid = None

    def run(self):
        self.driver.wait_ready()
        asked = time.monotonic()
        self.session = webdriver.Remote(self.driver.url, options=options(PROGRAM))
        self.pid = self.driver.program()
        # The page starts the loop; the driver does not wait for the loop's loads.
        self.session.execute_script("location.href = arguments[0]",
                                    self.site.url(self.site.pages[0] + "?" + self.name))
        beacons = wait_for(lambda: self.site.seen(self.name), "%s: the first page" % self.name,
                           120)
        first = beacons[0] - asked
        wait_for(lambda: len(self.site.seen(self.name)) > WARM_UP + len(self.site.pages),
                 "%s: the loop's pages" % self.name, 600)
        beacons = self.site.seen(self.name)
        timed = beacons[WARM_UP:WARM_UP + len(self.site.pages) + 1]
        # Idle once the loop is done: the last page has loaded and nothing moves on.
        time.sleep(2)
        return {"first": first, "pss": pss_kib(self.pid) / 1024, "start": timed[0],
                "end": timed[-1], "pages": len(timed) - 1}

    def close(self):
        engine = descendants(self.pid) if self.pid else []
        try:
            if self.session:
                self.session.quit()
        finally:
            for pid in ([self.pid] if self.pid else []) + engine:
                stop(pid)
            self.driver.close()
            if self.pid:
                wait_for(lambda: all(ended(p) for p in [self.pid] + engine)
                         and not run_folders(self.pid), "%s ends" % self.name, 60)


def round_of(site, count, run):
    sessions = [Session(site, "r%d-n%d-s%d" % (run, count, i)) for i in range(count)]
    try:
        with concurrent.futures.ThreadPoolExecutor(count) as pool:
            figures = list(pool.map(Session.run, sessions))
    finally:
        for session in sessions:
            session.close()
    together = sum(f["pages"] for f in figures) / (max(f["end"] for f in figures)
                                                    - min(f["start"] for f in figures))
    alone = [f["pages"] / (f["end"] - f["start"]) for f in figures]
    return figures, together, alone


def spread(values, unit_format="%.1f"):
    return "%s (%s–%s)" % (unit_format % statistics.median(values),
                           unit_format % min(values), unit_format % max(values))


def machine():
    model = "?"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%d cores (%s), load %.1f %.1f %.1f" % ((os.cpu_count(), model) + os.getloadavg())


def main():
    if not os.path.isdir(ROOT):
        sys.exit("sessions: %s is missing (Debian package cmake-doc: scripts/setup.sh bench)"
                 % ROOT)
    site = Site()
    print("machine before: %s" % machine(), flush=True)
    print("%d pages a loop, %d to warm up, %d round(s) of each count" % (len(site.pages),
                                                                      WARM_UP, RUNS))
    print("%-9s %-28s %-28s %-22s %s" % ("sessions", "first page s", "PSS MiB a session",
                                          "pages/s together", "pages/s a session"))
    for count in COUNTS:
        firsts, pss, together, alone = [], [], [], []
        for run in range(RUNS):
            figures, all_at_once, each = round_of(site, count, run)
            firsts += [f["first"] for f in figures]
            pss += [f["pss"] for f in figures]
            together.append(all_at_once)
            alone += each
        print("%-9d %-28s %-28s %-22s %s" % (count, spread(firsts, "%.2f"), spread(pss),
                                              spread(together), spread(alone, "%.2f")),
              flush=True)
    print("machine after: %s" % machine())
    site.server.shutdown()


if __name__ == "__main__":
    main()
