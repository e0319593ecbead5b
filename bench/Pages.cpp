/*
 * Builds the pages that the benchmarks load and registers them on the test server. Three kinds of
 * markup, a frameset, a big page of iframes and an article, are made by functions that take extra
 * head content and a load handler. Single pages use them plainly; loop and soak pages put in a
 * script that, on load, sends a beacon and goes to the next page, so the browser drives itself.
 * The beacon handlers note the arrival times in the caller's Loop and Soak objects, which must
 * therefore outlive the server's handlers.
 */
#include "Pages.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace bench {

using namespace std::chrono_literals;

namespace {

// The frames that the frameset and the 200 KB page hold.
void ServeFrames(test::TestServer& server) {
  server.Page("/a.html", "<html><body>a</body></html>");
  server.Page("/b.html", "<html><body>b</body></html>");
  for (int i = 0; i < 20; ++i) {
    server.Page("/frame" + std::to_string(i) + ".html",
                "<html><body>frame " + std::to_string(i) + "</body></html>");
  }
}

// The pages' markup. `head` goes into the head; `onload` is the load handler of the frameset
// or the body, if any.
std::string FramesetMarkup(const std::string& head = "", const std::string& onload = "") {
  // The handler is put between single quotes, so `onload` must not contain one. Without a handler
  // the attribute is left out altogether.
  return "<html><head>" + head + "</head><frameset cols='50%,50%'" +
         (onload.empty() ? "" : " onload='" + onload + "'") +
         "><frame src='/a.html'><frame src='/b.html'></frameset></html>";
}

std::string BigMarkup(const std::string& head = "", const std::string& onload = "") {
  // Grows to at least 200 KB counted in bytes, not characters: each Chinese character takes three
  // in UTF-8. The last paragraph may pass the limit.
  std::string body;
  for (int i = 0; i < 20; ++i)
    body += "<iframe src='/frame" + std::to_string(i) + ".html'></iframe>";
  while (body.size() < 200 * 1024) body += "<p>Lorem ipsum dolor sit amet, 测试浏览器。</p>\n";
  return "<html><head><title>big</title>" + head + "</head><body" +
         (onload.empty() ? "" : " onload='" + onload + "'") + ">" + body + "</body></html>";
}

// The script that ends each loop page: the beacon, then the next page.
std::string LoopScript(const std::string& name, int page) {
  // The remainder closes the ring: the last page, kLoopPages - 1, leads back to page 0.
  const std::string next = "/loop/" + name + "/" + std::to_string((page + 1) % kLoopPages);
  // sendBeacon hands the request to the browser, which delivers it although the page is being
  // left; an ordinary fetch could be cancelled by the navigation. The page number and the time
  // make each beacon's URL differ.
  return "function keshieNext() { navigator.sendBeacon('/loop-beacon/" + name + "?" +
         std::to_string(page) + "-' + Date.now()); location.href = '" + next + "'; }";
}

// A picture of the article's, a real PNG of the size a news page's pictures have.
std::string ArticlePicture(int index) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 400, 250);
  // Gives each picture its own colour: index 0 is 336699 and index 1 is 3d71a5. The step's low
  // byte is zero, so the alpha byte stays ff.
  gdk_pixbuf_fill(pixbuf, 0x336699ffu + static_cast<guint32>(index) * 0x0a0b0c00u);
  gchar* data = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  // Copies the bytes before the buffer, which gdk-pixbuf allocated, is freed.
  std::string png(data, size);
  g_free(data);
  return png;
}

// A resource of the article's, answered after `delay` and never kept by a cache, so that
// every load of every program asks for it again and waits as long.
void ServeDelayed(test::TestServer& server, const std::string& path, std::string body,
                  std::string type, std::chrono::milliseconds delay) {
  // The handler keeps body and type as its own copies, as it answers requests long after this call
  // has returned.
  server.Handle(path,
                [body = std::move(body), type = std::move(type), delay](const test::Request&) {
                  test::Response response;
                  response.body = body;
                  response.content_type = type;
                  response.delay = delay;
                  response.headers = {{"Cache-Control", "no-store"}};
                  return response;
                });
}

// The realistic article: about 300 KB of markup, 8 scripts (2 in the head, 4 deferred, 2
// async), 3 style sheets, 20 pictures, 3 iframes and one web font, each with a delay of the
// kind a real site's servers and network give. Returns its markup, made like the other
// pages' (FramesetMarkup).
std::function<std::string(const std::string& head, const std::string& onload)> ServeArticle(
    test::TestServer& server) {
  for (int i = 0; i < 8; ++i) {
    // Each script fills a table inside a function of its own and leaves only the table's length on
    // the window. The entries are added until the source passes 30 KB, so the engine has real
    // parsing and running to do.
    std::string script = "(() => { const table = [];\n";
    while (script.size() < 30 * 1024) {
      script += "  table.push({id: " + std::to_string(script.size()) +
                ", name: 'item', values: [1, 2, 3].map((v) => v * " + std::to_string(i + 1) +
                ")});\n";
    }
    script += "  window['keshieScript" + std::to_string(i) + "'] = table.length; })();\n";
    // The delays run from 20 ms for the first script to 55 ms for the eighth, so the answers do
    // not all come at once.
    ServeDelayed(server, "/article/s" + std::to_string(i) + ".js", script, "application/javascript",
                 std::chrono::milliseconds(20 + 5 * i));
  }
  std::string font_face;
  std::ifstream font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf",
                          std::ios::binary);
  // Without this font on the machine no font is served and no rule names it, so the article loads
  // with one request fewer. Figures from machines that differ in this are not of the same page.
  if (font_file) {
    std::string font((std::istreambuf_iterator<char>(font_file)), std::istreambuf_iterator<char>());
    ServeDelayed(server, "/article/font.ttf", font, "font/ttf", 50ms);
    font_face =
        "@font-face { font-family: 'Article'; src: url('/article/font.ttf'); }\n"
        "h1, h2 { font-family: 'Article', sans-serif; }\n";
  }
  for (int i = 0; i < 3; ++i) {
    // The font rule goes first into the first sheet only, and counts towards its 15 KB.
    std::string css = i == 0 ? font_face : "";
    for (int rule = 0; css.size() < 15 * 1024; ++rule) {
      css +=
          ".c" + std::to_string(i) + "-" + std::to_string(rule) +
          " { margin: 0 0 1em; padding: 2px 4px; color: #333; border-bottom: 1px solid #ddd; }\n";
    }
    ServeDelayed(server, "/article/c" + std::to_string(i) + ".css", css, "text/css", 30ms);
    ServeDelayed(server, "/article/f" + std::to_string(i) + ".html",
                 "<html><body style='margin:0'><p>ad " + std::to_string(i) + "</p></body></html>",
                 "text/html; charset=utf-8", 40ms);
  }
  for (int i = 0; i < 20; ++i) {
    // From 10 ms for the first picture to 67 ms for the twentieth.
    ServeDelayed(server, "/article/i" + std::to_string(i) + ".png", ArticlePicture(i), "image/png",
                 std::chrono::milliseconds(10 + 3 * i));
  }
  std::string head;
  for (int i = 0; i < 3; ++i)
    head += "<link rel='stylesheet' href='/article/c" + std::to_string(i) + ".css'>";
  for (int i = 0; i < 8; ++i) {
    const char* how = i < 2 ? "" : i < 6 ? " defer" : " async";
    head += "<script src='/article/s" + std::to_string(i) + ".js'" + how + "></script>";
  }
  std::string body = "<h1>测试浏览器的一天</h1>";
  // The size ends the loop, not a count of sections. A section is far below 10 KB, so the loop
  // passes section 25 and places all the pictures and iframes; a much smaller limit would drop
  // some.
  for (int section = 0; body.size() < 300 * 1024; ++section) {
    body += "<h2 class='c0-" + std::to_string(section % 50) + "'>Section " +
            std::to_string(section) + "</h2>";
    if (section < 20) {
      body += "<figure><img src='/article/i" + std::to_string(section) +
              ".png' width='400' height='250' alt='picture'><figcaption>图 " +
              std::to_string(section) + "</figcaption></figure>";
    }
    // Dividing by ten turns sections 5, 15 and 25 into frames 0, 1 and 2.
    if (section == 5 || section == 15 || section == 25) {
      body += "<iframe src='/article/f" + std::to_string(section / 10) +
              ".html' width='300' height='250'></iframe>";
    }
    for (int p = 0; p < 6; ++p) {
      body +=
          "<p class='c1-" + std::to_string(p) + "'>Lorem ipsum dolor sit amet, <a href='#s" +
          std::to_string(section) +
          "'>consectetur</a> adipiscing elit, sed do eiusmod "
          "tempor incididunt ut labore et dolore magna aliqua. 测试浏览器为网页测试人员而作。</p>";
    }
  }
  // Holds copies of head and body, since the function is called after these locals are gone. Extra
  // head content comes after the article's own sheets and scripts.
  return [head, body](const std::string& more_head, const std::string& onload) {
    return "<html><head><meta charset='utf-8'><title>article</title>" + head + more_head +
           "</head><body" + (onload.empty() ? "" : " onload='" + onload + "'") + ">" + body +
           "</body></html>";
  };
}

// A loop page of each kind, ending with `script`, which defines keshieNext.
enum class LoopKind { Frameset, Big, Article };

}  // namespace

// Registers the frames as well, so the returned address is all that a caller needs.
std::string FramesetPage(test::TestServer& server) {
  ServeFrames(server);
  server.Page("/frameset.html", FramesetMarkup());
  return server.Url("/frameset.html");
}

std::string BigPage(test::TestServer& server) {
  ServeFrames(server);
  server.Page("/big.html", BigMarkup());
  return server.Url("/big.html");
}

// The handlers keep a reference to each element of `loops` and the pointer to `soak`. The vector
// must not grow, shrink or move its elements while the server can still answer, and both must live
// as long. Without a soak its pages are not registered.
void ServeLoops(test::TestServer& server, std::vector<Loop>& loops, Soak* soak) {
  ServeFrames(server);
  const auto article = ServeArticle(server);
  // Puts the script into the head and has the load handler call keshieNext, so the script passed
  // in must define that function before the page goes on. The article leaves the switch for the
  // return at the end.
  const auto markup = [&article](LoopKind kind, const std::string& script) {
    const std::string head = "<script>" + script + "</script>";
    switch (kind) {
      case LoopKind::Frameset:
        return FramesetMarkup(head, "keshieNext()");
      case LoopKind::Big:
        return BigMarkup(head, "keshieNext()");
      case LoopKind::Article:
        break;
    }
    return article(head, "keshieNext()");
  };
  for (int page = 0; page < kLoopPages; ++page) {
    const std::string n = std::to_string(page);
    server.Page("/loop/frameset/" + n, markup(LoopKind::Frameset, LoopScript("frameset", page)));
    server.Page("/loop/big/" + n, markup(LoopKind::Big, LoopScript("big", page)));
    // The article page itself is delayed too, like its resources, and is not kept by a cache.
    ServeDelayed(server, "/loop/article/" + n,
                 markup(LoopKind::Article, LoopScript("article", page)), "text/html; charset=utf-8",
                 60ms);
  }
  if (soak) {
    // Each kind's markup once; the script, which says whether to go on, is put in per answer.
    constexpr const char* kHole = "KESHIE_SOAK_SCRIPT";
    // Shared, because every soak page's handler captures it by value: they all hold the same three
    // texts instead of copies of some hundreds of kilobytes each.
    const auto kinds = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{markup(LoopKind::Frameset, kHole), markup(LoopKind::Big, kHole),
                                 markup(LoopKind::Article, kHole)});
    // The remainder by three picks the kind, so frameset, big page and article take turns in the
    // order of the vector above. Three times kLoopPages is a multiple of three, so the turn also
    // holds where the ring closes.
    for (int page = 0; page < 3 * kLoopPages; ++page) {
      const std::string next = "/soak/" + std::to_string((page + 1) % (3 * kLoopPages));
      server.Handle("/soak/" + std::to_string(page), [=](const test::Request&) {
        const std::string& kind = (*kinds)[static_cast<std::size_t>(page % 3)];
        // Decided when the page is asked for, from the beacons received so far; the one added is
        // this page's own. With 3 loads, the pages asked for after 0 and 1 beacons get a next
        // address, and the one after 2 gets none, so the soak ends there.
        const std::string script =
            "function keshieNext() { navigator.sendBeacon('/soak-beacon?' + Date.now());" +
            std::string(static_cast<int>(soak->seen.size()) + 1 < soak->loads
                            ? " location.href = '" + next + "';"
                            : "") +
            " }";
        test::Response response;
        response.headers = {{"Cache-Control", "no-store"}};
        // The placeholder stands once in each text, in the head's script. It must be there, as its
        // position is used without a test.
        const auto hole = kind.find(kHole);
        response.body = kind.substr(0, hole) + script + kind.substr(hole + std::strlen(kHole));
        if (page % 3 == 2) response.delay = 60ms;
        return response;
      });
    }
    // The length of `seen` is also what the page handler above counts by, so each beacon both
    // records a time and brings the end nearer.
    server.Handle("/soak-beacon", [soak](const test::Request&) {
      soak->seen.push_back(Clock::now());
      return test::Response{};
    });
    // Only counts; the end of the soak does not depend on it.
    server.Handle("/soak-console", [soak](const test::Request&) {
      ++soak->console_runs;
      return test::Response{};
    });
  }
  for (auto& loop : loops) {
    // loop.name must be "frameset", "big" or "article", as only those paths are served above.
    loop.first = server.Url("/loop/" + loop.name + "/0");
    // The capture refers to the vector's element, not to a copy, so the times reach the caller's
    // Loop.
    server.Handle("/loop-beacon/" + loop.name, [&loop](const test::Request&) {
      loop.seen.push_back(Clock::now());
      return test::Response{};
    });
  }
}

}  // namespace bench
