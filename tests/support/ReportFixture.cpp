/*
 * Fills one fixed report whose numbers agree: 5 resources asked for, 3 loaded and the 2 failures
 * added.
 */
#include "support/ReportFixture.h"

namespace test {

browser::LoadReport ReportWithErrors() {
  browser::LoadReport report;
  report.url = "http://127.0.0.1:8080/errors";
  report.status = 200;
  report.reason = "OK";
  report.mime_type = "text/html";
  report.size = 512;
  report.asked = 5;
  report.loaded = 3;
  report.AddFailure({"http://127.0.0.1:8080/missing.png", "404 Not Found"});
  report.AddFailure({"http://127.0.0.1:39117/x.png", "Could not connect to 127.0.0.1: 连接被拒绝"});
  report.AddScriptError({"ReferenceError: Can't find variable: nope", report.url, 6});
  report.AddConsoleError({"<i>first</i>", "", 0});
  report.AddConsoleError({"second", report.url, 9});
  return report;
}

}  // namespace test
