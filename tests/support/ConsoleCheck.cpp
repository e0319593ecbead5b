/*
 * Runs a Python script on a console log and turns its result into errors or lines. The call blocks
 * until the script ends; a failed start or exit status fills the errors and leaves the lines
 * empty, and otherwise each non-empty output line is kept.
 */
#include "support/ConsoleCheck.h"

#include "browser/GlibOwners.h"

#include <glib.h>

#include <sstream>

namespace test {

ConsoleCheck CheckConsole(const std::string& path) {
  const std::string script = std::string(KESHIE_TEST_SUPPORT_DIR) + "/check-console.py";
  const char* argv[] = {"/usr/bin/python3", script.c_str(), path.c_str(), nullptr};
  gchar* out_text = nullptr;
  gchar* err_text = nullptr;
  gint status = 0;
  browser::GErrorOwner error;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT,
                                nullptr, nullptr, &out_text, &err_text, &status, error.Out());
  // Both outputs are owned from here on, so the early returns free them too.
  const browser::GText out(out_text);
  const browser::GText err(err_text);
  ConsoleCheck check;
  if (!ran) {
    check.errors = std::string("the checker did not run: ") + error->message;
    return check;
  }
  if (!g_spawn_check_wait_status(status, nullptr)) {
    // The fallback text matters: empty errors mean a valid file, so a silent failure would
    // otherwise pass.
    check.errors = err && *err ? err.get() : "the checker failed";
    return check;
  }
  std::istringstream lines(out ? out.get() : "");
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) check.lines.push_back(line);
  }
  return check;
}

}  // namespace test
