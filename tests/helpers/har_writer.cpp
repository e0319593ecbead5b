// Writes a large network log through the program's own code, for the test that kills a writer
// mid-way: `har_writer replace PATH` as a saved log is written, `har_writer new FOLDER NAME` as
// a page's file goes into the log folder. Says "writing SIZE" on standard output when the
// text is made and the writing begins, and "written PATH" when it is done.
#include "browser/Error.h"
#include "browser/HarFile.h"
#include "browser/NetworkLog.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2 || (args[0] != "replace" && args[0] != "new") ||
      (args[0] == "new" && args.size() < 3)) {
    std::fprintf(stderr, "usage: har_writer replace PATH | new FOLDER NAME\n");
    return 2;
  }
  browser::NetworkLog log;
  const auto wall = browser::NetworkLog::WallClock::now();
  const auto now = browser::NetworkLog::Clock::now();
  log.PageStarted("http://a.test/", wall);
  std::vector<browser::HarBody> bodies;
  const std::string header(2000, 'h');
  const std::string body(browser::kHarBodyBytes / browser::NetworkLog::kEntriesKept, 'b');
  for (std::size_t i = 0; i < browser::NetworkLog::kEntriesKept; ++i) {
    const auto ticket = log.RequestStarted("GET", "http://a.test/" + std::to_string(i),
                                           {{"X-Filler", header}}, i == 0, wall, now);
    log.Responded(ticket, {200, "OK", "text/plain", {{"X-Filler", header}}, -1});
    log.Ended(ticket, {}, now);
    bodies.push_back({body, ""});
  }
  const std::string text = browser::HarText(log, {"KeshIE", "1", "KeshIE", "1"}, &bodies);
  std::printf("writing %zu\n", text.size());
  std::fflush(stdout);
  try {
    std::string path = args[1];
    if (args[0] == "replace") {
      browser::WriteHarFile(path, text);
    } else {
      path = browser::WriteNewHarFile(args[1], args[2], text).string();
    }
    std::printf("written %s\n", path.c_str());
  } catch (const browser::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
