// What the engine tests share: a local server, a WebKit browser in a window of its own, and
// an event recorder on it.
#pragma once

#include "browser/webkit/WebKitBrowserFactory.h"
#include "program/BrowserLayerOptions.h"
#include "support/EventRecorder.h"
#include "support/MessageBoxes.h"
#include "support/ScriptWait.h"
#include "support/TestServer.h"
#include "support/Wait.h"
#include "ui/BrowserPrompts.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

namespace enginetest {

using namespace std::chrono_literals;

// A browser placed in a window of its own at the screen's corner.
struct HostedBrowser {
  explicit HostedBrowser(std::unique_ptr<browser::Browser> made) : browser(std::move(made)) {
    window.set_default_size(800, 600);
    window.move(0, 0);
    window.add(browser->Widget());
    window.show_all();
  }
  ~HostedBrowser() { window.remove(); }

  Gtk::Window window;
  std::unique_ptr<browser::Browser> browser;
};

// Public, so that the lambdas of case tables can drive it.
class EngineTest : public testing::Test {
 public:
  EngineTest() { test::ClearMessageBoxes(); }

  browser::Browser& Browser() { return *hosted.browser; }

  // Runs the code in the browser's page and waits for its outcome: none on success, else the
  // error message.
  std::optional<std::string> Exec(browser::Browser& target, const std::string& code) {
    auto document = target.Document();
    if (!document || !document->AsHtmlDocument()) return "no HTML document";
    const auto run = test::ScriptWait::Exec(*document->AsHtmlDocument()->ParentWindow(), code);
    EXPECT_TRUE(run.Wait()) << "script did not finish: " << code;
    return run.Error();
  }

  // Waits until what the page has posted so far has been delivered: a script's answer comes
  // after every message that the page sent before it.
  void Flush(browser::Browser& target) { Exec(target, "0"); }

  // Loads the path of the local server and waits for the top document's completion.
  void LoadAndWait(const std::string& path) {
    const int before = recorder.Count("DocumentComplete top");
    Browser().Navigate(server.Url(path));
    ASSERT_TRUE(test::WaitFor([&] { return recorder.Count("DocumentComplete top") > before; }))
        << "no completion for " << path << "\n"
        << test::Lines(recorder.Events());
  }

  test::TestServer server;
  browser::WebKitBrowserFactory factory{BrowserLayerOptions("about:blank"), ui::BrowserPrompts()};
  HostedBrowser hosted{factory.Create(nullptr)};
  test::EventRecorder recorder{*hosted.browser, server.Url("")};
};

}  // namespace enginetest
