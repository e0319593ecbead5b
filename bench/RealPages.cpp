#include "RealPages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

namespace fs = std::filesystem;

std::string ContentType(const fs::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css"},
      {".js", "application/javascript"},
      {".png", "image/png"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  };
  const auto found = types.find(file.extension().string());
  return found != types.end() ? found->second : "application/octet-stream";
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("real pages: cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pages of a loop, in the order it goes: the manual's, then the commands'.
std::vector<std::string> LoopPages(const fs::path& root) {
  const char* asked = std::getenv("KESHIE_BENCH_REAL_PAGES");
  const std::size_t count = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 30;
  std::vector<std::string> pages;
  for (const char* folder : {"manual", "command"}) {
    std::vector<std::string> here;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      if (entry.path().extension() == ".html") {
        here.push_back(entry.path().lexically_relative(root).string());
      }
    }
    std::sort(here.begin(), here.end());
    pages.insert(pages.end(), here.begin(), here.end());
  }
  if (pages.size() > count) pages.resize(count);
  return pages;
}

// A page as the loop serves it: the beacon and the next page from its load event, added
// where the body ends.
std::string LoopPage(std::string markup, const std::string& loop, const std::string& next) {
  const std::string script =
      "<script>addEventListener('load', () => { navigator.sendBeacon('/loop-beacon/" + loop +
      "'); location.href = '" + next + "' + location.search; });</script>";
  const auto end = markup.rfind("</body>");
  markup.insert(end == std::string::npos ? markup.size() : end, script);
  return markup;
}

// Answers as a plain static server does: the file's type, its time of change, and "not
// modified" to a request that asks whether it changed (the files never do here).
// `asked`, if any, has the time of each request.
test::Handler StaticFile(std::shared_ptr<const std::string> body, std::string type,
                         std::vector<Clock::time_point>* asked = nullptr) {
  return [body = std::move(body), type = std::move(type), asked](const test::Request& request) {
    if (asked) asked->push_back(Clock::now());
    test::Response response;
    response.headers = {{"Last-Modified", "Wed, 30 Nov 2022 12:00:00 GMT"}};
    if (request.conditional) {
      response.status = 304;
      return response;
    }
    response.body = *body;
    response.content_type = type;
    return response;
  };
}

}  // namespace

void ServeRealPages(test::TestServer& server, std::vector<Loop>& loops) {
  const fs::path root = kDocumentationSet;
  if (!fs::is_directory(root)) {
    throw std::runtime_error(std::string("real pages: ") + kDocumentationSet +
                             " is missing (Debian package cmake-doc)");
  }
  const std::vector<std::string> pages = LoopPages(root);
  const std::vector<std::string> missing = {"_static/jquery.js", "_static/underscore.js"};
  struct Variant {
    std::string loop;
    std::string prefix;
    bool scripts_missing;
  };
  const std::vector<Variant> variants = {{"sphinx", "/docs/", false},
                                         {"sphinx-404", "/docs-missing/", true}};
  // The handlers hold the loops: no later push may move them.
  loops.reserve(loops.size() + variants.size());
  for (const Variant& variant : variants) {
    Loop& loop = loops.emplace_back();
    loop.name = variant.loop;
    loop.first = server.Url(variant.prefix + pages.front());
    loop.timed = pages.size();
    loop.fresh_address = true;
    // What the pages load: their scripts, style sheets and pictures.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;  // follows the links to the shared scripts
      const std::string relative = entry.path().lexically_relative(root).string();
      if (relative.rfind("_static/", 0) != 0 && relative.rfind("_images/", 0) != 0) continue;
      if (variant.scripts_missing &&
          std::find(missing.begin(), missing.end(), relative) != missing.end()) {
        continue;  // 404, as for any path the server does not know
      }
      const std::string type = ContentType(entry.path());
      auto body = std::make_shared<const std::string>(ReadFile(entry.path()));
      server.Handle(variant.prefix + relative, StaticFile(std::move(body), type));
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const std::string next = variant.prefix + pages[(i + 1) % pages.size()];
      auto body = std::make_shared<const std::string>(
          LoopPage(ReadFile(root / pages[i]), variant.loop, next));
      server.Handle(variant.prefix + pages[i],
                    StaticFile(std::move(body), "text/html; charset=utf-8", &loop.asked));
    }
    server.Handle("/loop-beacon/" + loop.name, [&loop](const test::Request&) {
      loop.seen.push_back(Clock::now());
      return test::Response{};
    });
  }
}

}  // namespace bench
