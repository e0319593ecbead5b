// The page's resources are watched once, however many parts read them (the report counts them,
// the network log keeps each exchange): the view's resource-load-started and each resource's
// signals have one handler each.
#include "EngineFixture.h"
#include "support/HarCheck.h"

#include <glib-object.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {
namespace {

using Lines = std::vector<std::string>;
using PageResourcesEngine = EngineTest;

// The handlers connected to the instance's signal, "notify::response" with its detail.
guint Handlers(gpointer instance, const char* signal) {
  guint id = 0;
  GQuark detail = 0;
  if (!g_signal_parse_name(signal, G_OBJECT_TYPE(instance), &id, &detail, FALSE)) {
    ADD_FAILURE() << "no signal " << signal;
    return 0;
  }
  const auto match = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED |
                                                   (detail ? G_SIGNAL_MATCH_DETAIL : 0));
  // Each one found is blocked until all have been, then unblocked again.
  std::vector<gulong> found;
  while (const gulong handler =
             g_signal_handler_find(instance, match, id, detail, nullptr, nullptr, nullptr)) {
    found.push_back(handler);
    g_signal_handler_block(instance, handler);
  }
  for (const gulong handler : found) g_signal_handler_unblock(instance, handler);
  return static_cast<guint>(found.size());
}

// Each resource's handlers as the layer left them at its start: this handler is connected after
// the layer's.
struct Seen {
  std::string origin;
  Lines lines;
};

void ResourceStarted(GObject*, GObject* resource, GObject*, gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  gchar* uri = nullptr;
  g_object_get(resource, "uri", &uri, nullptr);
  std::string line = uri ? uri : "";
  g_free(uri);
  if (line.starts_with(seen->origin)) line.erase(0, seen->origin.size());
  for (const char* signal : {"sent-request", "notify::response", "failed", "finished"}) {
    line += std::string(" ") + signal + " " + std::to_string(Handlers(resource, signal));
  }
  seen->lines.push_back(line);
}

TEST_F(PageResourcesEngine, EachSignalOfThePageSResourcesHasOneHandler) {
  server.Page("/page", "<title>Net</title><img src=\"/picture.png\"><img src=\"/missing.png\">");
  server.Page("/picture.png", "not a picture", "image/png");
  GObject* view = G_OBJECT(Browser().Widget().gobj());
  EXPECT_EQ(Handlers(view, "resource-load-started"), 1u);

  Seen seen{server.Url(""), {}};
  const gulong watch =
      g_signal_connect(view, "resource-load-started", G_CALLBACK(&ResourceStarted), &seen);
  LoadAndWait("/page");
  g_signal_handler_disconnect(view, watch);
  std::ranges::sort(seen.lines);
  EXPECT_EQ(seen.lines,
            (Lines{"/missing.png sent-request 1 notify::response 1 failed 1 finished 1",
                   "/page sent-request 1 notify::response 1 failed 1 finished 1",
                   "/picture.png sent-request 1 notify::response 1 failed 1 finished 1"}));
  // The report counts them from the same records.
  EXPECT_TRUE(test::WaitFor([&] {
    const auto report = Browser().Report();
    return report.asked == 3 && report.loaded == 2 && report.failed == 1;
  })) << Browser().Report().asked
      << " asked";
}

// At the load's completion the report (its tip open) and the network log (its pages written as
// files) both read the page's timing: one run of the script answers both.
TEST_F(PageResourcesEngine, OneReadOfThePageSTimingServesTheReportAndTheLog) {
  // The picture holds the load event back: the commit's read, made long before it, gives no load
  // event, and the completion's does.
  server.Page("/page", "<title>Timed</title><img src=\"/slow.png\">");
  server.Handle("/slow.png", [](const test::Request&) {
    test::Response response;
    response.content_type = "image/png";
    response.body = "not a picture";
    response.delay = 500ms;
    return response;
  });
  std::string made = (std::filesystem::temp_directory_path() / "keshie-har-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(made.data()));
  const std::filesystem::path folder = made;
  auto options = BrowserLayerOptions("about:blank");
  options.network_log_folder = folder;
  browser::WebKitBrowserFactory writing(std::move(options), ui::BrowserPrompts());
  {
    HostedBrowser hosted_here{writing.Create(nullptr)};
    browser::Browser& view = *hosted_here.browser;
    view.SetReportTipOpen(true);
    view.Navigate(server.Url("/page"));
    // The log's part of the same answer came first.
    EXPECT_TRUE(test::WaitFor([&] {
      const auto report = view.Report();
      return report.url == server.Url("/page") && report.timing_read &&
             report.timing.load_event.has_value();
    })) << "the report's timing";
  }
  // The page's file, written unread as the control goes, has what the completion's read gave.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry);
  ASSERT_EQ(files.size(), 1u);
  // The page's load event comes from the read alone (a resource may end after it, and its
  // phases then with the next read).
  const auto check = test::CheckHar(files[0], {"pages.0.title", "pages.0.pageTimings.onLoad"});
  std::filesystem::remove_all(folder);
  EXPECT_EQ(check.errors, "");
  EXPECT_TRUE(check.log.starts_with("Timed | ")) << check.log;
  EXPECT_NE(check.log, "Timed | -1") << "unread";
}

}  // namespace
}  // namespace enginetest
