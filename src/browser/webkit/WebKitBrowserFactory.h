// Makes the WebKitGTK browser controls. The one header of the WebKit layer that others
// include: it names no WebKit type.
#pragma once

#include "browser/Browser.h"

#include <memory>
#include <string>

namespace browser {

namespace webkit {
struct BrowserCommons;
}

class WebKitBrowserFactory final : public BrowserFactory {
 public:
  // Whether the controls keep a report of each load (Browser::Report). Without it the engine
  // and its web processes are asked for nothing of it: the benchmark's way to weigh its cost.
  enum class LoadReports { Kept, Off };

  // `home_page`: where GoHome goes. `prompts`: how a control shows a script error of its page
  // while not silent, the page's own dialogs, and the logins that servers ask for.
  WebKitBrowserFactory(std::string home_page, Prompts prompts,
                       LoadReports reports = LoadReports::Kept);
  ~WebKitBrowserFactory() override;

  // A control whose view shares the web process of `related`'s view when one is given (less
  // memory; a crash or a busy page then affects both).
  std::unique_ptr<Browser> Create(Browser* related) override;

 private:
  // Web context, settings, error script and the layer's own windows, shared with every
  // control made here.
  std::shared_ptr<webkit::BrowserCommons> layer_;
};

}  // namespace browser
