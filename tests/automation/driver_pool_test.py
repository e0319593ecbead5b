#!/usr/bin/python3
"""scripts/driver-pool.sh, as a Selenium Grid relay node's drivers would run: N drivers on N
ports answer /status, each serves a session of its own program and one session at a time, and
all of them, with their programs, end when the script gets SIGTERM or SIGINT. Also its usage,
and a port already taken.

Usage: driver_pool_test.py PROGRAM. Runs on the display it is given (with-xvfb.sh). Prints one
line per check and a summary; exits 1 when a check failed.
"""

import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import tomllib
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_pages  # noqa: E402
from harness import (check, children, descendants, ended, expect, free_port,  # noqa: E402
                     options, program_args, run_folders, run_groups, status, stop, summary,
                     wait_for)

from selenium import webdriver  # noqa: E402
from selenium.common.exceptions import SessionNotCreatedException  # noqa: E402

PROGRAM, _ = program_args()
SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
POOL = os.path.join(SCRIPTS, "driver-pool.sh")
RELAY_NODE = os.path.join(SCRIPTS, "grid-relay-node.toml")
DRIVERS = 3
# Programs starting side by side on two cores.
START_DEADLINE = 60


def free_ports(count):
    """`count` ports in a row that no one listens on now."""
    for _ in range(50):
        first = free_port()
        if first + count > 65535:
            continue
        probes = []
        try:
            for port in range(first, first + count):
                probe = socket.socket()
                probes.append(probe)
                probe.bind(("127.0.0.1", port))
            return first
        except OSError:
            pass
        finally:
            for probe in probes:
                probe.close()
    raise AssertionError("no %d free ports in a row" % count)


class Pool:
    def __init__(self, count, first):
        self.output = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([POOL, str(count), str(first)], stdout=self.output,
                                        stderr=subprocess.STDOUT)
        self.ports = list(range(first, first + count))

    def said(self):
        self.output.seek(0)
        return self.output.read()

    def drivers(self):
        return children(self.process.pid)

    def close(self):
        for pid in descendants(self.process.pid) + [self.process.pid]:
            stop(pid)
        self.process.wait()


def session(port):
    return webdriver.Remote("http://127.0.0.1:%d" % port, options=options(PROGRAM))


def raw(method, url, body=None):
    """A WebDriver command as plain JSON over HTTP, as any client sends it."""
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(url, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=START_DEADLINE) as answer:
        return json.loads(answer.read())["value"]


def serves(site):
    pool = Pool(DRIVERS, free_ports(DRIVERS))
    sessions = []
    try:
        with check("N drivers answer /status, ready, each on its port"):
            for port in pool.ports:
                wait_for(lambda: (status(port) or {}).get("value", {}).get("ready"),
                         "the driver on port %d is ready" % port)
            expect(len(pool.drivers()), DRIVERS, "drivers")
        with check("each driver serves a session of its own program"):
            for port in pool.ports:
                sessions.append(session(port))
                sessions[-1].get(site.url("/one?%d" % port))
                expect(sessions[-1].title, "One", "title through port %d" % port)
            programs = [pid for driver in pool.drivers() for pid in children(driver)]
            expect(len(programs), DRIVERS, "programs")
        with check("a driver serves one session at a time"):
            expect(status(pool.ports[0])["value"]["ready"], False, "ready while in a session")
            try:
                session(pool.ports[0]).quit()
                raise AssertionError("a second session was made")
            except SessionNotCreatedException:
                pass
            expect(sessions[0].title, "One", "the first session goes on")
        with check("the relay node's stereotype, sent as plain JSON, makes a session"):
            with open(RELAY_NODE, "rb") as config:
                relay = tomllib.load(config)["relay"]
            expect(relay["configs"][0], "1", "sessions of the node")
            stereotype = json.loads(relay["configs"][1])
            expect(stereotype["browserName"], "KeshIE", "browser name")
            stereotype["webkitgtk:browserOptions"]["binary"] = PROGRAM
            base = "http://127.0.0.1:%d" % pool.ports[-1]
            sessions[-1].quit()
            made = raw("POST", base + "/session", {"capabilities": {"alwaysMatch": stereotype}})
            expect(made["capabilities"]["browserName"], "KeshIE", "the session's browser")
            raw("POST", "%s/session/%s/url" % (base, made["sessionId"]), {"url": site.url("/two")})
            expect(raw("GET", "%s/session/%s/title" % (base, made["sessionId"])), "Two", "title")
            raw("DELETE", "%s/session/%s" % (base, made["sessionId"]))
        with check("SIGTERM stops every driver, and their programs end with them"):
            drivers = pool.drivers()
            held = [pid for driver in drivers for pid in descendants(driver)]
            pool.process.send_signal(signal.SIGTERM)
            expect(pool.process.wait(START_DEADLINE), 0, "the script's status")
            wait_for(lambda: all(ended(pid) for pid in drivers + held),
                     "the drivers, their programs and the engines end")
            wait_for(lambda: not any(run_folders(pid) for pid in held), "the run folders go")
            expect([port for port in pool.ports if status(port)], [], "ports still answering")
    finally:
        pool.close()


def interrupted(site):
    pool = Pool(2, free_ports(2))
    try:
        with check("SIGINT stops them too"):
            for port in pool.ports:
                wait_for(lambda: status(port), "the driver on port %d answers" % port)
            drivers = pool.drivers()
            pool.process.send_signal(signal.SIGINT)
            expect(pool.process.wait(START_DEADLINE), 0, "the script's status")
            wait_for(lambda: all(ended(pid) for pid in drivers), "the drivers end")
    finally:
        pool.close()


def taken_port(site):
    with check("a port already taken: the script says so, stops the others, status 1"):
        first = free_ports(2)
        with socket.socket() as holder:
            holder.bind(("127.0.0.1", first + 1))
            holder.listen()
            pool = Pool(2, first)
            try:
                expect(pool.process.wait(START_DEADLINE), 1, "the script's status")
                expect("ended by itself" in pool.said(), True, "what it said: %r" % pool.said())
                expect(status(first), None, "the other driver still answering")
            finally:
                pool.close()
    with check("usage: status 2 and a line that says it"):
        for args in ([], ["3"], ["0", "4444"], ["2", "65535"], ["x", "4444"]):
            run = subprocess.run([POOL] + args, capture_output=True, text=True, timeout=10)
            expect(run.returncode, 2, "status for %r" % args)
            expect(run.stderr.startswith("usage:"), True, "standard error for %r" % args)


if __name__ == "__main__":
    site = site_pages.Site()
    run_groups((serves, interrupted, taken_port), site)
    site.close()
    sys.exit(summary())
