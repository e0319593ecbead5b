// Makes the WebKitGTK browser controls. The one header of the WebKit layer that others
// include: it names no WebKit type.
#pragma once

#include "browser/Automation.h"
#include "browser/Browser.h"
#include "browser/HostPrompts.h"
#include "browser/SiteData.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser {

namespace webkit {
struct BrowserCommons;
}

class WebKitBrowserFactory final : public BrowserFactory {
 public:
  // Whether the controls keep a report of each load (Browser::Report). Without it the engine
  // and its web processes are asked for nothing of it: the benchmark's way to weigh its cost.
  enum class LoadReports { Kept, Off };

  // What the layer takes from the program that uses it: where its files are, and its home.
  struct Options {
    // Where GoHome goes.
    std::string home_page;
    // The folder that holds the layer's web-process extension.
    std::filesystem::path extension_folder;
    // The script that the layer injects into every page (script-errors.js, beside the layer),
    // which reports the page's uncaught errors.
    std::string error_script;
    // The web context may be driven by a WebDriver session: every control but the hidden ones
    // is then a view that the session drives, and it answers the page's dialogs itself.
    bool automation = false;
    // An IANA time zone name for the visible controls' pages in place of the desktop's. The
    // engine fixes it when the web context is made: the hidden controls then get a plain context
    // of their own, whose pages keep the desktop's.
    std::string time_zone = {};
    // The pages' languages from the start. The engine holds one list for all its contexts, so
    // these reach the hidden controls too.
    std::vector<std::string> languages = {};
    // Who writes the controls' network logs (the program and its version); the files name the
    // engine and its version beside them.
    std::string program_name = "KeshIE";
    std::string program_version = {};
    // Where each top-level page's network log is written as a file of its own, when the next
    // page begins and when the control goes; none for logs saved on request only.
    std::optional<std::filesystem::path> network_log_folder = {};
    // Whether the controls keep a network log at all: the benchmark's way to weigh its cost.
    bool network_logs = true;
    // The cookies the run starts with, in the jar before the first control is made. The hidden
    // controls never carry them: each has a jar of its own, kept in memory.
    std::vector<Cookie> cookies = {};
    // The file that every message of the visible controls' pages' consoles goes into, a line
    // each (JSON Lines), as it comes; none for logs saved on request only.
    std::optional<std::filesystem::path> console_log_file = {};
    // Whether the controls keep a console log at all: the benchmark's way to weigh its cost.
    bool console_logs = true;
    // The network the visible controls' pages get from the run's first request on. The layer
    // keeps one set of conditions for all its visible controls, as one link would be; the hidden
    // controls always have the real network.
    NetworkConditions network = {};
  };

  // `prompts`: how a control shows a script error of its page while not silent, the page's
  // own dialogs, and the logins that servers ask for. Throws when the extension folder holds
  // no extension, and when the engine takes none of the cookies.
  WebKitBrowserFactory(Options options, Prompts prompts, LoadReports reports = LoadReports::Kept);
  ~WebKitBrowserFactory() override;

  // A control whose view shares the web process of `related`'s view when one is given (less
  // memory; a crash or a busy page then affects both).
  std::unique_ptr<Browser> Create(Browser* related) override;
  std::unique_ptr<Browser> CreateHidden(Browser* related) override;
  SiteData* Sites() override;

  // Who a session that drives the controls names and asks for windows; only with automation.
  void ServeAutomation(AutomationHost host);

 private:
  // Web context, settings, error script and the layer's own windows, shared with every
  // control made here.
  std::shared_ptr<webkit::BrowserCommons> layer_;
};

}  // namespace browser
