#include "InProcess.h"

#include "support/FWebAccess.h"
#include "ui/MessageBox.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <utility>

namespace bench {

using namespace std::chrono_literals;

namespace {

// What the in-process contenders' set-up names when it does not come through.
constexpr char kSetUp[] = "set-up of loads, console and history";

// The page area of every contender.
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

// Message boxes are reported here instead of shown, until the figure is done or the run stops.
struct BoxesIntercepted {
  explicit BoxesIntercepted(std::function<void()> seen) {
    ui::SetMessageBoxInterceptor([seen](const ui::MessageBoxCall&) { seen(); });
  }
  ~BoxesIntercepted() { ui::SetMessageBoxInterceptor(nullptr); }
  BoxesIntercepted(const BoxesIntercepted&) = delete;
  BoxesIntercepted& operator=(const BoxesIntercepted&) = delete;
};

// One load of the page in the view, timed, from a blank page with the machine idle: a view that
// has just loaded a big page still lays it out and paints it, which would slow down the next one.
template <typename View>
double FromBlank(View& view, const std::string& figure, const std::string& url) {
  view.Load(figure, "about:blank");
  Settle(300ms);
  return view.Load(figure, url);
}

// kRuns rounds, each running every turn once, in an order that turns every round, so that none
// always follows the same one.
void InTurns(const std::vector<std::function<void()>>& turns) {
  for (int run = 0; run < kRuns; ++run) {
    for (std::size_t turn = 0; turn < turns.size(); ++turn) turns[(run + turn) % turns.size()]();
  }
}

}  // namespace

Ours::Ours(browser::BrowserFactory& factory) : window(MakeSettings(), factory) {
  window.show();
  WaitOrStop(
      kSetUp, "main window: no blank page", [&] { return top_completes > 0; }, 20s);
  // The address probe, with unreachable services, ends on its own; then the window idles.
  WaitOrStop(
      kSetUp, "main window: address probe not ended",
      [&] { return TF_WebTestAccess::IpStage(window) == 0; }, 20s);
  // On a display where nothing maximises it the window starts with a page area as large as
  // the screen allows; the bare view's and the layer's are 800 x 600, and a larger page area
  // is more layout and painting for the engine. The window is made the size whose page area
  // is theirs.
  Gtk::Widget& view = window.IE->Widget();
  int width = 0;
  int height = 0;
  window.get_size(width, height);
  window.resize(width - view.get_allocated_width() + kViewWidth,
                height - view.get_allocated_height() + kViewHeight);
  WaitOrStop(
      kSetUp, "main window: its page area not 800 x 600",
      [&] {
        return view.get_allocated_width() == kViewWidth &&
               view.get_allocated_height() == kViewHeight;
      },
      10s);
}

Settings Ours::MakeSettings() {
  Settings settings;
  settings.primary_service = "http://127.0.0.1:9";
  settings.fallback_service = "http://127.0.0.1:9";
  return settings;
}

double Ours::Load(const std::string& figure, const std::string& url) {
  const int before = top_completes;
  window.CbbUrl.get_entry()->set_text(url);
  // The address is typed before Go is clicked: the window draws it first, as it does for a
  // tester, whose click comes more than a frame after the typing.
  Settle(50ms);
  const auto start = Clock::now();
  window.BtnGo.clicked();
  WaitOrStop(
      figure, "main window: no DocumentComplete of " + url, [&] { return top_completes > before; },
      30s);
  return Ms(Clock::now() - start);
}

Layer::Layer(browser::BrowserFactory& factory) : browser(factory.Create(nullptr)) {
  window.set_default_size(kViewWidth, kViewHeight);
  window.add(browser->Widget());
  window.show_all();
  browser->DocumentComplete.connect([this](const browser::DispatchPtr& pDisp) {
    if (pDisp == browser->Application()) ++top_completes;
  });
  browser->Navigate("about:blank");
  WaitOrStop(
      kSetUp, "browser layer: no blank page", [&] { return top_completes > 0; }, 20s);
}

double Layer::Load(const std::string& figure, const std::string& url) {
  const int before = top_completes;
  const auto start = Clock::now();
  browser->Navigate(url);
  WaitOrStop(
      figure, "browser layer: no DocumentComplete of " + url,
      [&] { return top_completes > before; }, 30s);
  return Ms(Clock::now() - start);
}

Bare::Bare() : view(bench::MakeBareView(kViewWidth, kViewHeight)) {
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_FINISHED) ++static_cast<Bare*>(self)->finished;
                   }),
                   this);
  webkit_web_view_load_uri(view, "about:blank");
  WaitOrStop(
      kSetUp, "bare view: no blank page", [&] { return finished > 0; }, 20s);
}

double Bare::Load(const std::string& figure, const std::string& url) {
  const int before = finished;
  const auto start = Clock::now();
  webkit_web_view_load_uri(view, url.c_str());
  WaitOrStop(
      figure, "bare view: no load finished of " + url, [&] { return finished > before; }, 30s);
  return Ms(Clock::now() - start);
}

double Bare::Evaluate(const std::string& figure, const char* code) {
  bool done = false;
  const auto start = Clock::now();
  webkit_web_view_evaluate_javascript(
      view, code, -1, nullptr, nullptr, nullptr,
      +[](GObject* object, GAsyncResult* result, gpointer flag) {
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object),
                                                                         result, nullptr)) {
          g_object_unref(value);
        }
        *static_cast<bool*>(flag) = true;
      },
      &done);
  // A stopped run runs the main loop no more, so no late answer can reach `done`.
  WaitOrStop(
      figure, "bare view: no answer to the script", [&] { return done; }, 10s);
  return Ms(Clock::now() - start);
}

InProcess::InProcess(bool with_layer, bool unreported_too, bool unlogged_too, bool paired_too) {
  if (with_layer || paired_too) layer.emplace(factory);
  if (paired_too) {
    // The web process inherits the environment as it is when the layer's first page starts it.
    std::vector<std::string> names;
    const char* given = std::getenv("KESHIE_BENCH_PAIR_ENV");
    gchar** pairs = g_strsplit(given ? given : "", ";", -1);
    for (gchar** pair = pairs; *pair; ++pair) {
      gchar** parts = g_strsplit(*pair, "=", 2);
      if (parts[0] && parts[1]) {
        names.emplace_back(parts[0]);
        g_setenv(parts[0], parts[1], TRUE);
      }
      g_strfreev(parts);
    }
    g_strfreev(pairs);
    paired_factory.emplace(BrowserLayerOptions("about:blank"), ui::BrowserPrompts());
    paired.emplace(*paired_factory);
    for (const std::string& name : names) g_unsetenv(name.c_str());
  }
  if (unlogged_too) {
    auto options = BrowserLayerOptions("about:blank");
    options.network_logs = false;
    unlogged_factory.emplace(std::move(options), ui::BrowserPrompts());
    unlogged.emplace(*unlogged_factory);
  }
  if (unreported_too) {
    unreported_factory.emplace(BrowserLayerOptions("about:blank"), ui::BrowserPrompts(),
                               browser::WebKitBrowserFactory::LoadReports::Off);
    unreported.emplace(*unreported_factory);
  }
  Settle(3s);
}

std::vector<Figure> PageLoads(InProcess& in, bool ours, bool layer) {
  std::vector<Figure> figures;
  const std::pair<std::string, std::string> pages[] = {{"load: frameset of 2", in.frameset},
                                                       {"load: 200 KB, 20 iframes", in.big}};
  for (const auto& [name, url] : pages) {
    Figure load{name, "ms", {}, {}};
    Figure layer_load{name + " (layer)", "ms", {}, {}};
    if (ours) in.ours.Load(name, url);
    in.bare.Load(name, url);
    if (layer) in.layer->Load(name, url);
    std::vector<std::function<void()>> turns;
    if (ours) turns.emplace_back([&] { load.ours.push_back(FromBlank(in.ours, name, url)); });
    turns.emplace_back([&] { load.bare.push_back(FromBlank(in.bare, name, url)); });
    if (layer) {
      turns.emplace_back([&] { layer_load.ours.push_back(FromBlank(*in.layer, name, url)); });
    }
    InTurns(turns);
    layer_load.bare = load.bare;
    for (const Figure* figure : {ours ? &load : nullptr, layer ? &layer_load : nullptr}) {
      if (!figure) continue;
      figures.push_back(*figure);
      figures.push_back(EachRound(*figure));
    }
  }
  return figures;
}

std::vector<Figure> SideBySide(InProcess& in, Ours& without, const std::string& what) {
  std::vector<Figure> figures;
  const std::pair<std::string, std::string> pages[] = {{what + ": frameset of 2", in.frameset},
                                                       {what + ": 200 KB, 20 iframes", in.big}};
  for (const auto& [name, url] : pages) {
    Figure cost{name, "ms", {}, {}};
    in.ours.Load(name, url);
    without.Load(name, url);
    InTurns({[&] { cost.ours.push_back(FromBlank(in.ours, name, url)); },
             [&] { cost.bare.push_back(FromBlank(without, name, url)); }});
    figures.insert(figures.end(), {cost, EachRound(cost)});
  }
  return figures;
}

std::vector<Figure> PairedLayers(InProcess& in) {
  std::vector<Figure> figures;
  const std::pair<std::string, std::string> pages[] = {{"frameset of 2", in.frameset},
                                                       {"200 KB, 20 iframes", in.big}};
  for (const auto& [page, url] : pages) {
    const std::string name = "load: " + page;
    Figure layer{name + " (layer)", "ms", {}, {}};
    Figure paired{name + " (paired layer)", "ms", {}, {}};
    Figure pair{"pair: " + page, "ms", {}, {}};
    in.bare.Load(name, url);
    in.layer->Load(name, url);
    in.paired->Load(name, url);
    InTurns({[&] { layer.bare.push_back(FromBlank(in.bare, name, url)); },
             [&] { layer.ours.push_back(FromBlank(*in.layer, name, url)); },
             [&] { paired.ours.push_back(FromBlank(*in.paired, name, url)); }});
    paired.bare = layer.bare;
    pair.ours = paired.ours;
    pair.bare = layer.ours;
    figures.insert(figures.end(), {layer, paired, pair, EachRound(pair)});
  }
  return figures;
}

std::vector<Figure> ReportCost(InProcess& in) {
  return SideBySide(in, *in.unreported, "report");
}

Figure Console(InProcess& in) {
  Figure console{"console: Execute to outcome", "ms", {}, {}};
  const char* script = "this is not javascript";
  bool reported = false;
  const BoxesIntercepted boxes([&] { reported = true; });
  in.ours.window.N4.set_active(true);
  in.ours.window.CbbJs.get_entry()->set_text(script);
  for (int run = -1; run < kRuns; ++run) {
    reported = false;
    const auto start = Clock::now();
    in.ours.window.BtnExec.clicked();
    WaitOrStop(
        console.name, "main window: no failure box", [&] { return reported; }, 10s);
    const double ms = Ms(Clock::now() - start);
    const double engine = in.bare.Evaluate(console.name, script);
    if (run < 0) continue;
    console.ours.push_back(ms);
    console.bare.push_back(engine);
  }
  return console;
}

Figure History(InProcess& in) {
  Figure history{"history: Go, 10,000 entries", "us", {}, {}};
  TF_Web& window = in.ours.window;
  for (int i = 0; i < 10000; ++i) {
    window.CbbUrl.append("http://host" + std::to_string(i) + ".example/path/");
  }
  in.ours.Load(history.name, "about:blank");
  in.bare.Load(history.name, "about:blank");
  Settle(1s);
  for (int run = 0; run < kRuns; ++run) {
    const std::string address = "http://host" + std::to_string(9000 + run) + ".example/path/";
    window.CbbUrl.get_entry()->set_text("HTTP://HOST" + std::to_string(9000 + run) +
                                        ".EXAMPLE/path/");
    auto start = Clock::now();
    window.BtnGo.clicked();
    history.ours.push_back(Ms(Clock::now() - start) * 1000.0);
    window.IE->Stop();
    start = Clock::now();
    webkit_web_view_load_uri(in.bare.view, address.c_str());
    history.bare.push_back(Ms(Clock::now() - start) * 1000.0);
    webkit_web_view_stop_loading(in.bare.view);
    Settle(50ms);
  }
  return history;
}

}  // namespace bench
