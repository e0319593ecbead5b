"""The pages that the automation test drives the program through, served on 127.0.0.1.

Every request is recorded (path, method, body, Cookie header), so that a test checks a command
by what reached the server. It also answers, as the program's HTTP proxy, the public-address
service's page, so that the hidden browser's probe can be seen at work.
"""

import http.server
import ssl
import threading
import urllib.parse

PAGES = {
    "/one": "<title>One</title><p id=p>first</p><a href=/two>to two</a>",
    "/asks": "<title>Asks</title><script>alert('hi'); confirm('sure?'); prompt('name?')"
             "</script><p>asked</p>",
    "/two": "<title>Two</title><p id=p>second</p>",
    "/elements": """<title>Elements</title>
<div id=box class=box data-kind=square style="position:absolute;left:30px;top:40px;
  width:120px;height:50px;background:rgb(0,128,255)">box text</div>
<ul style="position:absolute;top:120px"><li>a</li><li class=pick>b</li></ul>
<button id=btn style="position:absolute;top:200px"
  onclick="this.textContent='clicked'">press</button>
<a id=link href=/two style="position:absolute;top:240px">go to two</a>""",
    "/form": """<title>Form</title>
<form method=post action=/submit><input id=q name=q><input id=go type=submit></form>""",
    "/dialogs": """<title>Dialogs</title><p id=out>none</p>
<button id=alert onclick="alert('hello'); out.textContent='alerted'">a</button>
<button id=confirm onclick="out.textContent=String(confirm('sure?'))">c</button>
<button id=prompt onclick="out.textContent=String(prompt('name?', 'x'))">p</button>""",
    "/frames": """<title>Frames</title><p id=outer>outside</p>
<iframe id=f name=f src=/inner></iframe>""",
    "/inner": "<title>Inner</title><p id=inner>inside</p>",
    "/opener": """<title>Opener</title>
<button id=open onclick="window.open('/two', 'other')">open</button>""",
    "/download": """<title>Download</title><a id=save href=/file download>save</a>
<button id=btn onclick="this.textContent='clicked'">press</button>""",
    # Once loaded, their script holds the page: for longer than the engine waits for an answer
    # (3 s), and for good.
    "/busy": """<title>Busy</title><script>onload = () => setTimeout(() => {
  const end = Date.now() + 7000; while (Date.now() < end) {} }, 0)</script>""",
    "/endless": """<title>Endless</title>
<script>onload = () => setTimeout(() => { while (true) {} }, 0)</script>""",
}

PROBE_HOST = "ip.example.invalid"
PROBE_ADDRESS = "203.0.113.7"


class Site:
    def __init__(self, certificate=None):
        self.requests = []
        self.lock = threading.Lock()
        self.release_slow = threading.Event()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                site.answer(self, b"")

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                site.answer(self, self.rfile.read(length))

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.scheme = "https" if certificate else "http"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "%s://127.0.0.1:%d%s" % (self.scheme, self.server.server_port, path)

    def close(self):
        self.release_slow.set()
        self.server.shutdown()
        self.server.server_close()

    def seen(self, path, method=None):
        with self.lock:
            return [r for r in self.requests if r["path"] == path
                    and (method is None or r["method"] == method)]

    def answer(self, handler, body):
        target = urllib.parse.urlsplit(handler.path)
        with self.lock:
            self.requests.append({"host": target.hostname, "path": target.path,
                                  "query": target.query,
                                  "method": handler.command, "body": body.decode(),
                                  "cookie": handler.headers.get("Cookie", "")})
        headers = []
        status = 200
        if target.hostname == PROBE_HOST:
            page = "<p>您的IP地址：[%s] 来自：测试</p>" % PROBE_ADDRESS
        elif target.hostname not in (None, "127.0.0.1"):
            status, page = 404, "not here"
        elif target.path == "/submit":
            value = urllib.parse.parse_qs(body.decode()).get("q", [""])[0]
            page = "<title>Submitted</title><p id=got>%s</p>" % value
        elif target.path == "/cookies":
            headers.append(("Set-Cookie", "served=1; Path=/"))
            page = "<title>Cookies</title>"
        elif target.path == "/file":
            headers.append(("Content-Disposition", "attachment; filename=file.txt"))
            page = "a file"
        elif target.path == "/slow":
            self.release_slow.wait(30)
            page = "<title>Slow</title>"
        elif target.path in PAGES:
            page = PAGES[target.path]
        else:
            status, page = 404, "<title>404</title>"
        data = ("<!DOCTYPE html><meta charset=utf-8>" + page).encode()
        try:
            handler.send_response(status)
            handler.send_header("Content-Type", "text/html; charset=utf-8")
            handler.send_header("Content-Length", str(len(data)))
            handler.send_header("Cache-Control", "no-store")
            for name, value in headers:
                handler.send_header(name, value)
            handler.end_headers()
            handler.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass
