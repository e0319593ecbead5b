// The figures measured inside the runner: our main window, the browser layer and the bare view.
#pragma once

#include "BareView.h"
#include "Measures.h"
#include "Pages.h"
#include "browser/webkit/WebKitBrowserFactory.h"
#include "program/BrowserLayerOptions.h"
#include "settings/Settings.h"
#include "support/TestServer.h"
#include "ui/BrowserPrompts.h"
#include "window/FWeb.h"

#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Our main window, measured the way a tester uses it.
struct Ours {
  explicit Ours(browser::BrowserFactory& factory);
  static Settings MakeSettings();
  double Load(const std::string& figure, const std::string& url);
  TF_Web window;
  int top_completes = 0;
  sigc::connection counting =
      window.IE->DocumentComplete.connect([this](const browser::DispatchPtr& pDisp) {
        if (pDisp == window.IE->Application()) ++top_completes;
      });
};

// The browser layer alone in a window: the engine with the layer's extension and events.
struct Layer {
  explicit Layer(browser::BrowserFactory& factory);
  double Load(const std::string& figure, const std::string& url);
  Gtk::Window window;
  std::unique_ptr<browser::Browser> browser;
  int top_completes = 0;
};

struct Bare {
  Bare();
  double Load(const std::string& figure, const std::string& url);
  double Evaluate(const std::string& figure, const char* code);
  WebKitWebView* view;
  int finished = 0;
};

// Everything the in-process figures share: the local server with their pages, our main window,
// the bare view and, when asked for, the browser layer alone.
struct InProcess {
  InProcess(bool with_layer, bool unreported_too, bool unlogged_too = false,
            bool paired_too = false);
  test::TestServer server;
  const std::string frameset = FramesetPage(server);
  const std::string big = BigPage(server);
  browser::WebKitBrowserFactory factory{BrowserLayerOptions("about:blank"), ui::BrowserPrompts()};
  Ours ours{factory};
  Bare bare;
  std::optional<Layer> layer;
  // The same main window whose controls keep no load reports, in a web context of its own.
  std::optional<browser::WebKitBrowserFactory> unreported_factory;
  std::optional<Ours> unreported;
  // The same main window whose controls keep no network log, in a web context of its own.
  std::optional<browser::WebKitBrowserFactory> unlogged_factory;
  std::optional<Ours> unlogged;
  // A second browser layer in a web context of its own, whose web process starts with
  // KESHIE_BENCH_PAIR_ENV ("NAME=VALUE;NAME=VALUE") in its environment: a trial switch read
  // in the web process, measured against the layer as built in the same rounds.
  std::optional<browser::WebKitBrowserFactory> paired_factory;
  std::optional<Layer> paired;
};

// Page loads: a click on Go (ours), the layer's Navigate (layer) and the bare view's load_uri,
// each to the top-level document's completion, alternating. The layer's figures are set
// against the same bare loads.
std::vector<Figure> PageLoads(InProcess& in, bool ours, bool layer);

// The load reports' cost: the same loads in our main window with and without them, alternating.
// The "bare" column holds the loads without them.
// The frameset and the 200 KB page in the main window `ours` and in `without`, alternating, each
// load from the blank page: the figures named "WHAT: …", `without` in the "bare" column.
std::vector<Figure> SideBySide(InProcess& in, Ours& without, const std::string& what);
std::vector<Figure> ReportCost(InProcess& in);

// The frameset and the 200 KB page in the bare view, the layer and the paired layer, the order
// turning every round, each load from the blank page: each layer against the bare view, and
// the paired layer against the layer ("pair: …").
std::vector<Figure> PairedLayers(InProcess& in);

// The console: a click on Execute to the reported outcome (the failure box of a script that
// does not parse), against the engine's own round trip for the same script.
Figure Console(InProcess& in);

// The address history: Go with 10,000 entries in the list, the address near the bottom in
// other letter case. Beside it, the engine's own share of a Go: the bare view's load_uri call
// for the same address, which the click ends with. The target is absolute.
Figure History(InProcess& in);

}  // namespace bench
