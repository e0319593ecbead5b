/*
 * Runs a node script on a HAR file and sorts the outcome into a HarCheck, and builds logs to make
 * such files from. CheckHar waits for the child to end, then takes either its error text or, after
 * exit code 0, its output by lines: the log's fields first, then one line for each entry.
 */
#include "support/HarCheck.h"

#include "browser/GlibOwners.h"

#include <glib.h>

#include <sstream>

namespace test {
namespace {

// {"a", "b"} becomes "a,b". An empty list becomes an empty argument, which still keeps its place
// in argv.
std::string Joined(const std::vector<std::string>& fields) {
  std::string joined;
  for (const std::string& field : fields) joined += (joined.empty() ? "" : ",") + field;
  return joined;
}

}  // namespace

HarCheck CheckHar(const std::string& path, const std::vector<std::string>& log_fields,
                  const std::vector<std::string>& entry_fields) {
  const std::string script = std::string(KESHIE_TEST_SUPPORT_DIR) + "/check-har.js";
  const std::string log_list = Joined(log_fields);
  const std::string entry_list = Joined(entry_fields);
  // env sets NODE_PATH for the child and finds node on PATH. No shell reads these, so blanks in a
  // path need no quoting. The strings behind the pointers must outlive the spawn, and the nullptr
  // ends the list.
  const char* argv[] = {"/usr/bin/env",
                        "NODE_PATH=/usr/share/nodejs",
                        "node",
                        script.c_str(),
                        path.c_str(),
                        log_list.c_str(),
                        entry_list.c_str(),
                        nullptr};
  browser::GText out;
  browser::GText err;
  gint status = 0;
  browser::GErrorOwner error;
  HarCheck check;
  gchar* out_text = nullptr;
  gchar* err_text = nullptr;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT,
                                nullptr, nullptr, &out_text, &err_text, &status, error.Out());
  // Both texts are taken over before the first return, so a failed run frees them too.
  out.reset(out_text);
  err.reset(err_text);
  if (!ran) {
    check.errors = std::string("the validator did not run: ") + error->message;
    return check;
  }
  const std::string output = out ? out.get() : "";
  const std::string errors = err ? err.get() : "";
  // False for a nonzero exit code or a death by signal. errors must not stay empty then, since
  // empty stands for a valid file.
  if (!g_spawn_check_wait_status(status, nullptr)) {
    check.errors = errors.empty() ? "the validator failed" : errors;
    return check;
  }
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, check.log);
  while (std::getline(lines, line)) check.entries.push_back(line);
  return check;
}

browser::NetworkLog PageLog(std::size_t entries, const std::string& url,
                            browser::NetworkLog::WallClock::time_point when) {
  browser::NetworkLog log;
  // One instant serves as start and end of every request, so no duration depends on how fast the
  // loop runs.
  const auto now = browser::NetworkLog::Clock::now();
  log.PageStarted(url, when);
  for (std::size_t i = 0; i < entries; ++i) {
    const auto ticket = log.RequestStarted(
        "GET", url + "r" + std::to_string(i) + "?q=" + std::to_string(i),
        {{"Accept", "*/*"}, {"User-Agent", "KeshIE"}, {"Cookie", "a=b"}}, i == 0, when, now);
    log.Responded(ticket, {200,
                           "OK",
                           "text/html",
                           {{"Server", "t"}, {"Content-Type", "text/html"}, {"Date", "today"}},
                           12});
    log.Ended(ticket, {}, now);
  }
  return log;
}

}  // namespace test
