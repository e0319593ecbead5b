#!/usr/bin/python3
"""Drives the real program through the real WebKitWebDriver with Selenium against pages served
on 127.0.0.1, and checks each command by its effect: at the server, in the page, or in what the
driver reports. Also the command line without a session: an address, --help, --version and a
bad option, and --cookies.

Usage: automation_test.py PROGRAM VERSION. Runs on the display it is given (with-xvfb.sh).
Prints one line per check and a summary; exits 1 when a check failed.
"""

import contextlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_pages  # noqa: E402
from harness import (DEADLINE, DRIVER, check, children, descendants, ended,  # noqa: E402
                     expect, options, results, run_folders, run_groups, stop, summary,
                     wait_for)

from selenium import webdriver  # noqa: E402
from selenium.common.exceptions import TimeoutException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.remote.remote_connection import RemoteConnection  # noqa: E402
from selenium.webdriver.support import expected_conditions  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

PROGRAM, VERSION = sys.argv[1], sys.argv[2]
CERTIFICATE = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "tls",
                            name) for name in ("test-server.crt", "test-server.key")]


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError("not a PNG")
    return struct.unpack(">II", data[16:24])


class Session:
    """A WebDriver session with the program, ended by quit with its checks."""

    def __init__(self, name, args=(), accept_insecure=False):
        self.name = name
        self.first_result = len(results)
        chosen = options(PROGRAM, args)
        if accept_insecure:
            chosen.set_capability("acceptInsecureCerts", True)
        # The driver's output and the program's, whose standard error it passes on; a file of the
        # session's own, as other runs of this test may write theirs at the same time.
        descriptor, self.log = tempfile.mkstemp(prefix="keshie-automation-driver-", suffix=".log")
        os.close(descriptor)
        self.driver = webdriver.WebKitGTK(executable_path=DRIVER, options=chosen,
                                          service_log_path=self.log)
        programs = children(self.driver.service.process.pid)
        if len(programs) != 1:
            self.driver.quit()
            raise AssertionError("the driver runs %d programs" % len(programs))
        self.pid = programs[0]

    def said(self, text):
        """The lines of the program's standard error so far that hold the text."""
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return [line for line in log.read().splitlines()
                    if line.startswith("KeshIE：") and text in line]

    def quit(self):
        with check("%s: quit ends the program and its engine processes, and removes its run "
                   "folder" % self.name):
            engine = descendants(self.pid)
            try:
                self.driver.quit()
            finally:
                with contextlib.suppress(AssertionError):
                    wait_for(lambda: ended(self.pid), "the program ends")
                left = not ended(self.pid)
                stop(self.pid)
            if left:
                raise AssertionError("the program was still running after quit")
            wait_for(lambda: all(ended(pid) for pid in engine), "the engine's processes end")
            # The driver kills a browser that is still there when it ends the session; the
            # folder then goes a moment after the program, with the process that waited for it.
            with contextlib.suppress(AssertionError):
                wait_for(lambda: not run_folders(self.pid), "the run folder goes")
            expect(run_folders(self.pid), [], "run folders left")
        # Kept for a look when a check of the session failed.
        if any(reason for _, reason in results[self.first_result:]):
            print("      the driver's and the program's output: %s" % self.log, flush=True)
        else:
            with contextlib.suppress(OSError):
                os.remove(self.log)


def text_of(driver, element_id):
    return driver.find_element(By.ID, element_id).text


def load_times_out(driver, url, seconds, what):
    """Navigates with a page-load time-out of `seconds`, which must end the navigation; the
    time-out is DEADLINE again afterwards."""
    driver.set_page_load_timeout(seconds)
    try:
        driver.get(url)
        raise AssertionError(what)
    except TimeoutException:
        pass
    finally:
        driver.set_page_load_timeout(DEADLINE)


def dialog_of(driver, element_id, text):
    """Clicks the element and gives the dialog it opens, after checking the dialog's text."""
    driver.find_element(By.ID, element_id).click()
    dialog = WebDriverWait(driver, DEADLINE).until(expected_conditions.alert_is_present())
    expect(dialog.text, text, element_id + " text")
    return dialog


def main_session(site):
    s = Session("default")
    d = s.driver
    with check("the session names the program and its version"):
        expect(d.capabilities.get("browserName"), "KeshIE", "browserName")
        # The engine leaves out a micro version of 0.
        expect(d.capabilities.get("browserVersion"), VERSION.removesuffix(".0"), "browserVersion")
    with check("no window manager maximises it: the page is 1280 x 800 or more, within the "
               "screen"):
        start_rect = d.get_window_rect()
        page = d.execute_script("return [innerWidth, innerHeight, screen.width, screen.height]")
        expect(page[0] >= 1280 and page[1] >= 800, True, "page area %r" % page[:2])
        expect(start_rect["x"] + start_rect["width"] <= page[2]
               and start_rect["y"] + start_rect["height"] <= page[3], True,
               "window %r on a screen of %r" % (start_rect, page[2:]))
    with check("the hidden browser is never a window handle, and its probe still runs"):
        expect(len(d.window_handles), 1, "handles at start")
        wait_for(lambda: [r for r in site.requests if r["host"] == site_pages.PROBE_HOST],
                 "the address probe asks the service through the proxy")
        expect(len(d.window_handles), 1, "handles after the probe")
    with check("navigate, title, current address"):
        d.get(site.url("/one"))
        expect(d.title, "One", "title")
        expect(d.current_url, site.url("/one"), "address")
        expect(len(site.seen("/one")), 1, "requests for /one")
    with check("back, forward, refresh"):
        d.get(site.url("/two"))
        d.back()
        expect(d.title, "One", "title after back")
        d.forward()
        expect(d.title, "Two", "title after forward")
        before = len(site.seen("/two"))
        d.refresh()
        expect(len(site.seen("/two")), before + 1, "requests for /two after refresh")
    with check("find elements by css, id, xpath and link text; text, attribute, rectangle"):
        d.get(site.url("/elements"))
        box = d.find_element(By.CSS_SELECTOR, "div.box[data-kind]")
        expect(box.id, d.find_element(By.ID, "box").id, "css and id find the same element")
        expect(box.text, "box text", "text")
        expect(box.get_attribute("data-kind"), "square", "attribute")
        expect(box.rect, {"x": 30, "y": 40, "width": 120, "height": 50}, "rectangle")
        expect(d.find_element(By.XPATH, "//li[@class='pick']").text, "b", "xpath")
        expect(d.find_element(By.LINK_TEXT, "go to two").get_attribute("id"), "link", "link")
    with check("click a button and a link"):
        d.find_element(By.ID, "btn").click()
        expect(text_of(d, "btn"), "clicked", "button after click")
        d.find_element(By.LINK_TEXT, "go to two").click()
        wait_for(lambda: d.title == "Two", "the link's page")
    with check("screenshots of the page and of one element"):
        d.get(site.url("/elements"))
        width, height = png_size(d.get_screenshot_as_png())
        inner = d.execute_script("return [innerWidth, innerHeight]")
        expect([width, height], inner, "page screenshot size")
        expect(png_size(d.find_element(By.ID, "box").screenshot_as_png), (120, 50),
               "element screenshot size")
    with check("type into an input and submit the form: the value reaches the server"):
        d.get(site.url("/form"))
        field = d.find_element(By.ID, "q")
        field.send_keys("hello 世界")
        expect(field.get_property("value"), "hello 世界", "typed value")
        d.find_element(By.ID, "go").click()
        wait_for(lambda: site.seen("/submit", "POST"), "the form's post")
        posted = urllib.parse.parse_qs(site.seen("/submit", "POST")[0]["body"])
        expect(posted.get("q"), ["hello 世界"], "value at the server")
        wait_for(lambda: d.title == "Submitted", "the answer page")
        expect(text_of(d, "got"), "hello 世界", "value shown")
    with check("scripts, sync and async"):
        expect(d.execute_script("return document.title + arguments[0]", "!"), "Submitted!",
               "sync script")
        d.set_script_timeout(10)
        expect(d.execute_async_script(
            "const done = arguments[arguments.length - 1]; setTimeout(() => done(6 * 7), 10);"),
            42, "async script")
    with check("alert: its text, and accept lets the page go on"):
        d.get(site.url("/dialogs"))
        dialog_of(d, "alert", "hello").accept()
        wait_for(lambda: text_of(d, "out") == "alerted", "the page after the alert")
    with check("confirm dismissed: the page gets false"):
        dialog_of(d, "confirm", "sure?").dismiss()
        wait_for(lambda: text_of(d, "out") == "false", "confirm's false in the page")
    with check("prompt answered: the page gets the typed answer"):
        d.find_element(By.ID, "prompt").click()
        alert = WebDriverWait(d, DEADLINE).until(expected_conditions.alert_is_present())
        alert.send_keys("Ann")
        alert.accept()
        wait_for(lambda: text_of(d, "out") == "Ann", "prompt's answer in the page")
    with check("into a frame and back"):
        d.get(site.url("/frames"))
        d.switch_to.frame("f")
        expect(text_of(d, "inner"), "inside", "element in the frame")
        d.switch_to.default_content()
        expect(text_of(d, "outer"), "outside", "element outside")
    with check("cookies: read, add, delete"):
        d.get(site.url("/cookies"))
        expect((d.get_cookie("served") or {}).get("value"), "1", "the server's cookie")
        d.add_cookie({"name": "added", "value": "2"})
        d.get(site.url("/one"))
        expect("added=2" in site.seen("/one")[-1]["cookie"], True, "added cookie at the server")
        d.delete_cookie("served")
        expect(d.get_cookie("served"), None, "deleted cookie")
        expect("served" in d.execute_script("return document.cookie"), False,
               "deleted cookie in the page")
    with check("window size and position"):
        d.set_window_rect(x=40, y=50, width=900, height=700)
        wait_for(lambda: d.get_window_size() == {"width": 900, "height": 700},
                 "the size the window reports")
        wait_for(lambda: d.get_window_position() == {"x": 40, "y": 50},
                 "the position the window reports")
    with check("minimise, maximise and full screen: the program goes on, the window comes back"):
        d.minimize_window()
        d.maximize_window()
        d.fullscreen_window()
        d.set_window_rect(width=800, height=600)
        wait_for(lambda: d.get_window_size() == {"width": 800, "height": 600},
                 "the size after the window came back")
        expect(d.title, "One", "the page")
    with check("the page-load time-out"):
        try:
            load_times_out(d, site.url("/slow"), 1, "the slow page loaded within the time-out")
        finally:
            site.release_slow.set()
        d.get(site.url("/one"))
        expect(d.title, "One", "the next load")
    with check("with the default pop-up option a page's window loads in the main window"):
        d.get(site.url("/opener"))
        d.find_element(By.ID, "open").click()
        wait_for(lambda: d.current_url == site.url("/two"), "the pop-up's page in the window")
        expect(len(d.window_handles), 1, "handles")
    with check("a new window that the session asks for is a main window of the program's"):
        first = d.current_window_handle
        d.switch_to.new_window("window")
        expect(len(d.window_handles), 2, "handles")
        # Where the main window starts, unlike a page's plain window.
        expect(d.get_window_rect(), start_rect, "its place")
        d.get(site.url("/one"))
        expect(d.title, "One", "its page")
        d.close()
        d.switch_to.window(first)
        expect(d.window_handles, [first], "handles after its close")
    with check("a certificate that no one trusts: the program's certificate page stands"):
        d.get(secure.url("/one"))
        expect(d.title == "One", False, "the page loaded")
        # The driver's load ends with the engine's failed load; the program's page stands in for
        # it with a load of its own, which may still be under way.
        wait_for(lambda: "证书" in d.find_element(By.TAG_NAME, "body").text and
                 "继续访问" in d.find_element(By.TAG_NAME, "body").text, "the certificate page")
    s.quit()


def popup_session(site):
    s = Session("--popups=window", ["--popups=window"])
    d = s.driver
    with check("with --popups=window a page's window is a handle to switch to"):
        d.get(site.url("/opener"))
        first = d.current_window_handle
        d.find_element(By.ID, "open").click()
        wait_for(lambda: len(d.window_handles) == 2, "the pop-up's handle")
        other = [h for h in d.window_handles if h != first][0]
        d.switch_to.window(other)
        wait_for(lambda: d.title == "Two", "the pop-up's page")
        d.close()
        d.switch_to.window(first)
        expect(d.title, "Opener", "the opener")
        expect(d.window_handles, [first], "handles after the pop-up's close")
    s.quit()


def insecure_session(site):
    s = Session("acceptInsecureCerts", accept_insecure=True)
    d = s.driver
    with check("acceptInsecureCerts: a certificate that no one trusts passes"):
        d.get(secure.url("/one"))
        expect(d.title, "One", "title")
    s.quit()


def failures_of_its_own(site):
    """The program's own failures and questions under automation open no box that holds the
    session: a box would hold every later command of the driver until someone clicked it, so
    each command here has a deadline. The session's quit ends it, with the question still open."""
    blocker = tempfile.NamedTemporaryFile(prefix="keshie-not-a-folder-")
    RemoteConnection.set_timeout(DEADLINE * 2)
    try:
        s = Session("failures of its own", ["--har-dir=" + os.path.join(blocker.name, "har")])
        d = s.driver
        with check("a HAR folder that cannot be written: one line on standard error, and the "
                   "session goes on"):
            d.get(site.url("/one"))
            d.get(site.url("/two"))  # the page before has its file written now
            wait_for(lambda: s.said("无法写入网络日志"), "the line on standard error")
            d.get(site.url("/one"))
            expect(d.title, "One", "title after the failure")
        with check("a download's save question, left open, holds none of the driver's commands"):
            d.get(site.url("/download"))
            d.find_element(By.ID, "save").click()
            wait_for(lambda: site.seen("/file"), "the file's request")
            d.find_element(By.ID, "btn").click()
            expect(text_of(d, "btn"), "clicked", "button after the question")
        with check("a page that stops answering for a while: said on standard error, not asked "
                   "about, and the navigation it held up goes on"):
            d.set_page_load_timeout(DEADLINE)
            d.get(site.url("/busy"))
            d.get(site.url("/two"))
            expect(d.title, "Two", "title after the busy page")
            expect(len(s.said("网页没有响应：" + site.url("/busy"))), 1, "lines that say so")
        with check("a page that never answers again: the driver's page-load time-out ends what "
                   "it holds up, and the session goes on in a new window"):
            d.get(site.url("/endless"))
            load_times_out(d, site.url("/one"), 3, "the endless page let the next page load")
            wait_for(lambda: s.said("网页没有响应：" + site.url("/endless")),
                     "the line on standard error")
            d.switch_to.new_window("window")
            d.get(site.url("/two"))
            expect(d.title, "Two", "title in the new window")
        s.quit()
    finally:
        RemoteConnection.reset_timeout()
        blocker.close()


def command_line(site):
    quiet = dict(os.environ)
    quiet.pop("DISPLAY", None)
    with check("--help and --version say what they say and end without a window"):
        run = subprocess.run([PROGRAM, "--help"], env=quiet, capture_output=True, text=True,
                             timeout=DEADLINE)
        expect(run.returncode, 0, "status")
        for named in ("用法", "--popups=block|this-window|window", "--automation"):
            expect(named in run.stdout, True, "%s in the usage" % named)
        run = subprocess.run([PROGRAM, "--version"], env=quiet, capture_output=True, text=True,
                             timeout=DEADLINE)
        expect((run.returncode, run.stdout), (0, "KeshIE %s\n" % VERSION), "version")
    with check("a bad option: one line that names it, status 1, no window"):
        for args, named in ((["--frobnicate"], "--frobnicate"), (["--popups=tab"], "tab")):
            run = subprocess.run([PROGRAM] + args, env=quiet, capture_output=True, text=True,
                                 timeout=DEADLINE)
            expect(run.returncode, 1, "status")
            expect(run.stdout, "", "standard output")
            expect(len(run.stderr.splitlines()), 1, "lines on standard error")
            expect(named in run.stderr and run.stderr.startswith("KeshIE"), True, run.stderr)
    with check("KeshIE ADDRESS opens the address, and the run ends clean on SIGTERM"):
        program = subprocess.Popen([PROGRAM, site.url("/two")], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: site.seen("/two"), "the address's request")
        finally:
            stop(program.pid)
            program.wait(DEADLINE)
        expect(program.returncode, 0, "status")
        expect(run_folders(program.pid), [], "run folders left")
    with check("--har-dir: a run ended by SIGTERM as its page loads ends once the page's file is "
               "whole"):
        folder = tempfile.mkdtemp(prefix="keshie-automation-har-")
        frames = len(site.seen("/inner"))
        try:
            program = subprocess.Popen([PROGRAM, "--har-dir=" + folder, site.url("/frames")],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: len(site.seen("/inner")) > frames, "the frame's request")
            finally:
                stop(program.pid)
                program.wait(DEADLINE)
            expect(program.returncode, 0, "status")
            names = os.listdir(folder)
            expect(len(names), 1, "files in the folder (%s)" % names)
            with open(os.path.join(folder, names[0]), encoding="utf-8") as har:
                entries = json.load(har)["log"]["entries"]
            expect(entries[0]["request"]["url"], site.url("/frames"), "the first entry's address")
        finally:
            shutil.rmtree(folder)
    seeded_runs(site, quiet)


def seeded_runs(site, quiet):
    # A cookie of the site and one that the address probe's host would be sent, were the probe's
    # jar the run's.
    cookies = [{"name": "login", "value": "tester", "domain": "127.0.0.1", "path": "/",
                "secure": False, "httpOnly": True, "expiry": int(time.time()) + 3600,
                "sameSite": "Lax"},
               {"name": "tracker", "value": "1", "domain": ".example.invalid", "path": "/",
                "secure": False, "httpOnly": False, "sameSite": "None"}]
    folder = tempfile.mkdtemp(prefix="keshie-cookies-")
    files = {"json": os.path.join(folder, "jar.json"), "txt": os.path.join(folder, "jar.txt")}
    with open(files["json"], "w") as out:
        json.dump(cookies, out)
    with open(files["txt"], "w") as out:
        out.write("# Netscape HTTP Cookie File\n#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tlogin"
                  "\ttester\n.example.invalid\tTRUE\t/\tFALSE\t0\ttracker\t1\n")
    for kind, path in sorted(files.items()):
        with check("--cookies=FILE (%s) seeds the run: its first request carries them, the "
                   "address probe's none" % kind):
            page = "/seeded-" + kind
            probes = len(site.seen("/ip2city.asp"))
            program = subprocess.Popen([PROGRAM, "--cookies=" + path, site.url(page)],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: site.seen(page), "the address's request")
                wait_for(lambda: len(site.seen("/ip2city.asp")) > probes, "the probe's request")
            finally:
                stop(program.pid)
                program.wait(DEADLINE)
            expect(site.seen(page)[0]["cookie"], "login=tester", "the first request's cookies")
            probe = site.seen("/ip2city.asp")[probes]
            expect((probe["host"], probe["cookie"]), (site_pages.PROBE_HOST, ""),
                   "the probe's cookies")
    with check("a bad cookie file: one line that names it and its line, status 1, no window"):
        bad = os.path.join(folder, "bad.txt")
        with open(bad, "w") as out:
            out.write("127.0.0.1\tFALSE\t/\tFALSE\t0\tok\t1\n127.0.0.1\tFALSE\t/\n")
        run = subprocess.run([PROGRAM, "--cookies=" + bad], env=quiet, capture_output=True,
                             text=True, timeout=DEADLINE)
        expect(run.returncode, 1, "status")
        expect(len(run.stderr.splitlines()), 1, "lines on standard error")
        expect(run.stderr.startswith("KeshIE：%s：第 2 行：" % bad), True, run.stderr)
    for path in list(files.values()) + [os.path.join(folder, "bad.txt")]:
        with contextlib.suppress(OSError):
            os.remove(path)
    os.rmdir(folder)


if __name__ == "__main__":
    site = site_pages.Site()
    secure = site_pages.Site(CERTIFICATE)
    # The address probe's services are reached through the site, as the program's proxy.
    os.environ.update({"http_proxy": site.url(""), "no_proxy": "127.0.0.1,localhost"})
    run_groups((command_line, main_session, popup_session, insecure_session,
                failures_of_its_own), site)
    site.close()
    secure.close()
    sys.exit(summary())
