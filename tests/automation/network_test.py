#!/usr/bin/python3
"""The network conditions of the real program, set on its command line: a WebDriver session's
window starts with them, from its first request on.

Usage: network_test.py PROGRAM. Runs on the display it is given (with-xvfb.sh).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_pages  # noqa: E402
from harness import (DRIVER, check, children, ended, expect, options,  # noqa: E402
                     run_groups, summary, wait_for)

from selenium import webdriver  # noqa: E402

PROGRAM = sys.argv[1]

site_pages.PAGES.update({
    "/pictures": """<title>Pictures</title><p id=out></p><script>
const seen = {};
function saw(name, how) { seen[name] = how; out.textContent = JSON.stringify(seen); }
</script>
<img src=/kept.gif onload="saw('kept', 'load')" onerror="saw('kept', 'error')">
<img src=/ads/banner.gif onload="saw('ad', 'load')" onerror="saw('ad', 'error')">""",
    "/kept.gif": "",
    "/ads/banner.gif": "",
})


def session(args):
    driver = webdriver.WebKitGTK(executable_path=DRIVER, options=options(PROGRAM, args))
    return driver, children(driver.service.process.pid)


def end(driver, program):
    driver.quit()
    for pid in program:
        wait_for(lambda: ended(pid), "the program ends")


def blocked(site):
    with check("--block: a session's first page has the pattern's requests fail unsent"):
        driver, program = session(["--block=*/ads/*"])
        try:
            driver.get(site.url("/pictures"))
            wait_for(lambda: driver.find_element("id", "out").text.count(":") == 2,
                     "both pictures' outcomes")
            expect(driver.execute_script("return seen"), {"kept": "error", "ad": "error"},
                   "the outcomes (an empty answer is no picture either)")
            expect(len(site.seen("/kept.gif")), 1, "the kept picture's requests")
            expect(site.seen("/ads/banner.gif"), [], "the blocked picture's requests")
        finally:
            end(driver, program)


def throttled(site):
    with check("--throttle: a session's first page waits the profile's latency"):
        driver, program = session(["--throttle=300:0:0"])
        try:
            driver.get(site.url("/one"))
            start = driver.execute_script(
                "return performance.getEntriesByType('navigation')[0].responseStart")
            if start < 300:
                raise AssertionError("responseStart %.1f ms, under the latency of 300" % start)
        finally:
            end(driver, program)


def offline(site):
    with check("--offline: nothing reaches the server and the page is told so"):
        driver, program = session(["--offline"])
        try:
            before = len(site.requests)
            driver.get(site.url("/one"))
            wait_for(lambda: "已离线" in driver.page_source, "the error page's reason")
            expect(driver.execute_script("return navigator.onLine"), False, "navigator.onLine")
            expect(len(site.requests), before, "the server's requests")
        finally:
            end(driver, program)


if __name__ == "__main__":
    site = site_pages.Site()
    run_groups((blocked, throttled, offline), site)
    site.close()
    sys.exit(summary())
