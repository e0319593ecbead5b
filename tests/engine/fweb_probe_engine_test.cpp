// The public-address probe over the real engine, against the project's address service (as
// the program it ships and in-process) and against a server that never answers.
#include "AddressService.h"
#include "browser/webkit/WebKitBrowserFactory.h"
#include "program/BrowserLayerOptions.h"
#include "support/FWebAccess.h"
#include "support/MessageBoxes.h"
#include "support/TestServer.h"
#include "support/Wait.h"
#include "ui/BrowserPrompts.h"
#include "window/FWeb.h"
#include "window/Func.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using namespace std::chrono_literals;

// The address service program, run for as long as the object lives, on a free port of
// 127.0.0.1.
class ServiceProcess {
 public:
  // Port 0 lets the system choose a free port, which the program then prints on its standard
  // output. Read picks that line up from the main loop, so Origin() stays empty until the loop has
  // run. If the start fails, the test is marked failed and the members keep their zero values,
  // which the destructor skips.
  explicit ServiceProcess(const std::string& fixed_address) {
    const std::string fixed = "--fixed-address=" + fixed_address;
    const char* argv[] = {KESHIE_ADDRESS_SERVICE, "--listen=127.0.0.1", "--port=0", fixed.c_str(),
                          nullptr};
    int out = -1;
    GError* error = nullptr;
    // Only standard output is piped. The flag leaves the child for us to reap, which the waitpid
    // in the destructor relies on.
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, nullptr, &out,
                                  nullptr, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    channel_ = g_io_channel_unix_new(out);
    // The last unref then closes the pipe's descriptor too, so nothing else has to close it.
    g_io_channel_set_close_on_unref(channel_, TRUE);
    // The callback holds a bare pointer to this object, which must therefore stay at its address
    // until the watch is removed.
    watch_ =
        g_io_add_watch(channel_, GIOCondition(G_IO_IN | G_IO_HUP), &ServiceProcess::Read, this);
  }
  ~ServiceProcess() {
    // The watch goes first, so Read cannot run on a half-destroyed object. It is 0 when Read has
    // already ended it, and removing a source twice would make GLib complain.
    if (watch_) g_source_remove(watch_);
    if (channel_) g_io_channel_unref(channel_);
    if (pid_ > 0) {
      // Asks the service to end, then blocks until it has, so no zombie process or occupied port
      // is left for the next test.
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
  }

  // "http://127.0.0.1:port" once the service has said where it listens.
  std::optional<std::string> Origin() const { return origin_; }

 private:
  // Takes one line for each call from the main loop; other output of the service is read and
  // dropped.
  static gboolean Read(GIOChannel* channel, GIOCondition, gpointer self) {
    auto& process = *static_cast<ServiceProcess*>(self);
    gchar* line = nullptr;
    const GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
    if (line) {
      std::string text = line;
      g_free(line);
      constexpr std::string_view kPrefix = "listening on ";
      if (text.starts_with(kPrefix)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        process.origin_ = text.substr(kPrefix.size());
      }
    }
    if (status == G_IO_STATUS_NORMAL || status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
    // At the end of the output or on an error, returning G_SOURCE_REMOVE destroys the source; the
    // id is cleared so the destructor does not remove it again.
    process.watch_ = 0;
    return G_SOURCE_REMOVE;
  }

  GPid pid_ = 0;
  GIOChannel* channel_ = nullptr;
  guint watch_ = 0;
  std::optional<std::string> origin_;
};

// The window is not made in SetUp, because its settings need the origins of services that each
// test starts first. A test calls Start once those are known, then ProbeEnded before it reads the
// address panel.
class FWebProbeEngine : public testing::Test {
 protected:
  void SetUp() override { test::ClearMessageBoxes(); }
  void TearDown() override { EXPECT_TRUE(test::MessageBoxes().empty()); }

  void Start(Settings settings, bool automation = false) {
    auto options = BrowserLayerOptions("about:blank");
    options.automation = automation;
    factory_ =
        std::make_unique<browser::WebKitBrowserFactory>(std::move(options), ui::BrowserPrompts());
    window_ = std::make_unique<TF_Web>(settings, *factory_);
    window_->show();
  }
  std::int32_t Stage() const { return TF_WebTestAccess::IpStage(*window_); }
  std::string IpText() const { return window_->StatusBar1.Panel(TF_Web::IpPanel).get_text(); }
  bool ProbeEnded() {
    // The limit leaves room for both services to be tried: with the 2 s stage timeout used below,
    // two silent stages take about 4 s.
    return test::WaitFor([&] { return Stage() == 0; }, 30s);
  }
  // A page's window.open, relayed by the hidden browser, loads in the main window.
  void ExpectPopUpInTheMainWindow(test::TestServer& server) {
    // The opener has to be the document shown before the script runs, since '/popped' is resolved
    // against the address of the page that opens it.
    TF_WebTestAccess::OpenUrl(*window_, server.Url("/opener"));
    ASSERT_TRUE(
        test::WaitFor([&] { return Func::GetDocUrl(*window_->IE) == server.Url("/opener"); }, 15s));
    Func::RunScript(*window_->IE, "window.open('/popped')", {});
    ASSERT_TRUE(test::WaitFor([&] { return window_->get_title() == "弹出的页"; }, 15s));
    EXPECT_EQ(window_->CbbUrl.get_entry_text(), server.Url("/popped"));
    // A second request would mean that the hidden browser had fetched the page as well as relaying
    // it.
    EXPECT_EQ(server.Requests("/popped"), 1);
  }

  test::ClosedPort closed_;
  std::unique_ptr<browser::WebKitBrowserFactory> factory_;
  std::unique_ptr<TF_Web> window_;
};

TEST_F(FWebProbeEngine, PrimaryServiceGivesTheAddress) {
  ServiceProcess service("203.0.113.9");
  // The wait turns the main loop, without which the service's line would never be read.
  ASSERT_TRUE(test::WaitFor([&] { return service.Origin().has_value(); }));
  Settings settings;
  settings.primary_service = *service.Origin();
  // Nothing listens there, so the address shown can only have come from the primary.
  settings.fallback_service = closed_.Url("");
  Start(settings);
  ASSERT_TRUE(ProbeEnded());
  EXPECT_EQ(IpText(), "203.0.113.9");
}

TEST_F(FWebProbeEngine, PrimaryWithoutTheMarkerLeavesItToTheFallback) {
  address_service::Server primary(
      {.port = 0, .fixed_address = "192.0.2.1", .primary_without_marker = true});
  address_service::Server fallback({.port = 0, .fixed_address = "198.51.100.7"});
  Settings settings;
  settings.primary_service = primary.Origin();
  settings.fallback_service = fallback.Origin();
  Start(settings);
  ASSERT_TRUE(ProbeEnded());
  EXPECT_EQ(IpText(), "198.51.100.7");
}

TEST_F(FWebProbeEngine, ServiceThatNeverAnswersTimesOutAndPopUpsStillReachTheMainWindow) {
  // One server plays both services; they differ only in the path asked for, and both paths stall.
  test::TestServer server;
  server.Stall("/ip2city.asp");
  server.Stall("/resources/tools/getpublicip.shtml");
  server.Page("/opener", "<!DOCTYPE html><html><body>opener</body></html>");
  server.Page("/popped", "<!DOCTYPE html><html><head><title>弹出的页</title></head></html>");
  Settings settings;
  settings.primary_service = server.Url("");
  settings.fallback_service = server.Url("");
  settings.probe_stage_timeout = 2s;
  Start(settings);
  ASSERT_TRUE(ProbeEnded());
  // One request each: a stage that times out gives way to the next and is not tried again.
  EXPECT_EQ(server.Requests("/ip2city.asp"), 1);
  EXPECT_EQ(server.Requests("/resources/tools/getpublicip.shtml"), 1);
  // With no answer from either service the panel shows the loopback address.
  EXPECT_EQ(IpText(), "127.0.0.1");
  ExpectPopUpInTheMainWindow(server);
}

// Where a WebDriver session may drive the program, the hidden browser shares no web process with
// the visible one, and still probes and relays.
TEST_F(FWebProbeEngine, UnderAutomationTheHiddenBrowserStillProbesAndRelays) {
  address_service::Server primary({.port = 0, .fixed_address = "203.0.113.5"});
  test::TestServer server;
  server.Page("/opener", "<!DOCTYPE html><html><body>opener</body></html>");
  server.Page("/popped", "<!DOCTYPE html><html><head><title>弹出的页</title></head></html>");
  Settings settings;
  settings.primary_service = primary.Origin();
  settings.fallback_service = closed_.Url("");
  Start(settings, true);
  ASSERT_TRUE(ProbeEnded());
  EXPECT_EQ(IpText(), "203.0.113.5");
  ExpectPopUpInTheMainWindow(server);
}

}  // namespace
