// Runs the program's code and the bare reference side by side, alternating, and prints the
// median, the spread and the ratio ours / bare of each figure. Runs on a display (the bench
// script gives it a virtual one). A wait that misses its deadline stops the run with an error
// that names the figure: its time would be no measurement.
#include "AddressProbe.h"
#include "AddressService.h"
#include "BareView.h"
#include "BuildSettings.h"
#include "DebugLines.h"
#include "FWeb.h"
#include "Resources.h"
#include "browser/webkit/WebKitBrowserFactory.h"
#include "support/FWebAccess.h"
#include "support/TestServer.h"
#include "support/Wait.h"
#include "ui/Application.h"
#include "ui/BrowserPrompts.h"
#include "ui/MessageBox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs of each figure after the warm-up; KESHIE_BENCH_RUNS asks for more.
const int kRuns = [] {
  const char* runs = std::getenv("KESHIE_BENCH_RUNS");
  return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 10;
}();

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Figure {
  std::string name;
  std::string unit;
  std::vector<double> ours;
  std::vector<double> bare;  // empty for an absolute figure
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Spread(const std::vector<double>& values) {
  if (values.empty()) return "-";
  auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f–%.2f", *lo, *hi);
  return text;
}

// Stops the run: "<figure>: <what> within <deadline>".
[[noreturn]] void Stop(const std::string& figure, const std::string& what,
                       std::chrono::seconds deadline) {
  throw std::runtime_error(figure + ": " + what + " within " + std::to_string(deadline.count()) +
                           " s");
}

// Runs the main loop until `done` holds, or stops the run at the deadline.
void WaitOrStop(const std::string& figure, const std::string& what,
                const std::function<bool()>& done, std::chrono::seconds deadline) {
  if (!test::WaitFor(done, deadline)) Stop(figure, what, deadline);
}

// Lets the machine idle (layout, painting and the engine's own work of the last load end).
void Settle(std::chrono::milliseconds how_long) {
  test::WaitFor([] { return false; }, how_long);
}

// A child process whose standard output and error come back through one pipe.
class Child {
 public:
  // `env`: names and values set in the child's environment beside the runner's own.
  explicit Child(const std::vector<std::string>& argv,
                 const std::vector<std::pair<std::string, std::string>>& env = {}) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      setenv("G_MESSAGES_DEBUG", debug_lines::kLogDomain, 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Waits until a line holding `text` comes; false at the deadline or when the output ends.
  bool WaitForLine(const std::string& text, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (true) {
      if (seen_.find(text) != std::string::npos) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left <= 0ms) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) {
        ended_ = true;
        return seen_.find(text) != std::string::npos;
      }
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  pid_t Pid() const { return pid_; }
  // The output has ended: the process is gone or has closed it.
  bool Ended() const { return ended_; }
  const std::string& Output() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string seen_;
  bool ended_ = false;
};

// Waits for the child's line, or stops the run, with what the child said.
void WaitForLineOrStop(Child& child, const char* line, const std::string& figure,
                       const std::string& what, std::chrono::seconds deadline) {
  if (child.WaitForLine(line, deadline)) return;
  std::fprintf(stderr, "\n%s", child.Output().c_str());
  if (child.Ended()) throw std::runtime_error(figure + ": " + what + " before its output ended");
  Stop(figure, what, deadline);
}

// Proportional set size of the process and all its descendants, in MiB.
double TreePssMiB(pid_t root) {
  std::map<pid_t, pid_t> parent;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* entry = readdir(dir)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      const auto close_paren = line.rfind(')');
      if (close_paren == std::string::npos) continue;
      std::istringstream rest(line.substr(close_paren + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      parent[pid] = ppid;
    }
    closedir(dir);
  }
  double kib = 0;
  for (const auto& [pid, ppid] : parent) {
    pid_t up = pid;
    while (up > 1 && up != root) up = parent.count(up) ? parent[up] : 0;
    if (up != root) continue;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    double value;
    std::string unit;
    while (rollup >> key) {
      if (key == "Pss:") {
        rollup >> value >> unit;
        kib += value;
        // Each process's share, where the run asks for it: what grows, and where.
        if (std::getenv("KESHIE_BENCH_PSS_EACH")) {
          std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
          std::string name;
          std::getline(comm, name);
          std::fprintf(stderr, "  pss %d %s %.1f MiB\n", pid, name.c_str(), value / 1024.0);
        }
        break;
      }
      std::getline(rollup, unit);
    }
  }
  return kib / 1024.0;
}

// The frames that the frameset and the 200 KB page hold.
void ServeFrames(test::TestServer& server) {
  server.Page("/a.html", "<html><body>a</body></html>");
  server.Page("/b.html", "<html><body>b</body></html>");
  for (int i = 0; i < 20; ++i) {
    server.Page("/frame" + std::to_string(i) + ".html",
                "<html><body>frame " + std::to_string(i) + "</body></html>");
  }
}

// The pages' markup. `head` goes into the head; `onload` is the load handler of the frameset
// or the body, if any.
std::string FramesetMarkup(const std::string& head = "", const std::string& onload = "") {
  return "<html><head>" + head + "</head><frameset cols='50%,50%'" +
         (onload.empty() ? "" : " onload='" + onload + "'") +
         "><frame src='/a.html'><frame src='/b.html'></frameset></html>";
}

std::string BigMarkup(const std::string& head = "", const std::string& onload = "") {
  std::string body;
  for (int i = 0; i < 20; ++i)
    body += "<iframe src='/frame" + std::to_string(i) + ".html'></iframe>";
  while (body.size() < 200 * 1024) body += "<p>Lorem ipsum dolor sit amet, 测试浏览器。</p>\n";
  return "<html><head><title>big</title>" + head + "</head><body" +
         (onload.empty() ? "" : " onload='" + onload + "'") + ">" + body + "</body></html>";
}

std::string FramesetPage(test::TestServer& server) {
  ServeFrames(server);
  server.Page("/frameset.html", FramesetMarkup());
  return server.Url("/frameset.html");
}

std::string BigPage(test::TestServer& server) {
  ServeFrames(server);
  server.Page("/big.html", BigMarkup());
  return server.Url("/big.html");
}

// What the in-process contenders' set-up names when it does not come through.
constexpr char kSetUp[] = "set-up of loads, console and history";

// Our main window, measured the way a tester uses it.
struct Ours {
  explicit Ours(browser::BrowserFactory& factory) : window(MakeSettings(), factory) {
    window.show();
    WaitOrStop(
        kSetUp, "main window: no blank page", [&] { return top_completes > 0; }, 20s);
    // The address probe, with unreachable services, ends on its own; then the window idles.
    WaitOrStop(
        kSetUp, "main window: address probe not ended",
        [&] { return TF_WebTestAccess::IpStage(window) == 0; }, 20s);
  }
  static Settings MakeSettings() {
    Settings settings;
    settings.primary_service = "http://127.0.0.1:9";
    settings.fallback_service = "http://127.0.0.1:9";
    return settings;
  }
  double Load(const std::string& figure, const std::string& url) {
    const int before = top_completes;
    window.CbbUrl.get_entry()->set_text(url);
    // The address is typed before Go is clicked: the window draws it first, as it does for a
    // tester, whose click comes more than a frame after the typing.
    Settle(50ms);
    const auto start = Clock::now();
    window.BtnGo.clicked();
    WaitOrStop(
        figure, "main window: no DocumentComplete of " + url,
        [&] { return top_completes > before; }, 30s);
    return Ms(Clock::now() - start);
  }
  TF_Web window;
  int top_completes = 0;
  sigc::connection counting =
      window.IE->DocumentComplete.connect([this](const browser::DispatchPtr& pDisp) {
        if (pDisp == window.IE->Application()) ++top_completes;
      });
};

// The browser layer alone in a window: the engine with the layer's extension and events.
struct Layer {
  explicit Layer(browser::BrowserFactory& factory) : browser(factory.Create(nullptr)) {
    window.set_default_size(800, 600);
    window.add(browser->Widget());
    window.show_all();
    browser->DocumentComplete.connect([this](const browser::DispatchPtr& pDisp) {
      if (pDisp == browser->Application()) ++top_completes;
    });
    browser->Navigate("about:blank");
    WaitOrStop(
        kSetUp, "browser layer: no blank page", [&] { return top_completes > 0; }, 20s);
  }
  double Load(const std::string& figure, const std::string& url) {
    const int before = top_completes;
    const auto start = Clock::now();
    browser->Navigate(url);
    WaitOrStop(
        figure, "browser layer: no DocumentComplete of " + url,
        [&] { return top_completes > before; }, 30s);
    return Ms(Clock::now() - start);
  }
  Gtk::Window window;
  std::unique_ptr<browser::Browser> browser;
  int top_completes = 0;
};

struct Bare {
  Bare() : view(bench::MakeBareView(800, 600)) {
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_FINISHED) ++static_cast<Bare*>(self)->finished;
                     }),
                     this);
    webkit_web_view_load_uri(view, "about:blank");
    WaitOrStop(
        kSetUp, "bare view: no blank page", [&] { return finished > 0; }, 20s);
  }
  double Load(const std::string& figure, const std::string& url) {
    const int before = finished;
    const auto start = Clock::now();
    webkit_web_view_load_uri(view, url.c_str());
    WaitOrStop(
        figure, "bare view: no load finished of " + url, [&] { return finished > before; }, 30s);
    return Ms(Clock::now() - start);
  }
  double Evaluate(const std::string& figure, const char* code) {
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
  WebKitWebView* view;
  int finished = 0;
};

// Everything the in-process figures share: the local server with their pages, our main window,
// the bare view and, when asked for, the browser layer alone.
struct InProcess {
  InProcess(bool with_layer, bool unreported_too) {
    if (with_layer) layer.emplace(factory);
    if (unreported_too) {
      unreported_factory.emplace("about:blank", ui::BrowserPrompts(),
                                 browser::WebKitBrowserFactory::LoadReports::Off);
      unreported.emplace(*unreported_factory);
    }
    Settle(3s);
  }
  test::TestServer server;
  const std::string frameset = FramesetPage(server);
  const std::string big = BigPage(server);
  browser::WebKitBrowserFactory factory{"about:blank", ui::BrowserPrompts()};
  Ours ours{factory};
  Bare bare;
  std::optional<Layer> layer;
  // The same main window whose controls keep no load reports, in a web context of its own.
  std::optional<browser::WebKitBrowserFactory> unreported_factory;
  std::optional<Ours> unreported;
};

// Start-up and memory: whole processes, alternating, after a warm-up of each.
std::vector<Figure> StartUpAndMemory() {
  Figure startup{"start-up", "ms", {}, {}};
  Figure memory{"memory (PSS, idle)", "MiB", {}, {}};
  for (int run = -1; run < kRuns; ++run) {
    for (const bool ours : {true, false}) {
      const char* program = ours ? "KeshIE" : "bare_browser";
      const auto start = Clock::now();
      Child child({ours ? KESHIE_PROGRAM : BARE_PROGRAM});
      WaitForLineOrStop(child, debug_lines::kBlankPageLoaded, startup.name,
                        std::string("no blank page from ") + program, 30s);
      const double ms = Ms(Clock::now() - start);
      // Ours is idle once its address probe, with the build's unreachable services, has ended.
      if (ours) {
        WaitForLineOrStop(child, debug_lines::kAddressProbeEnded, memory.name,
                          "KeshIE's address probe not ended", 20s);
      }
      if (run < 0) continue;
      (ours ? startup.ours : startup.bare).push_back(ms);
      if (run < 5) {
        std::this_thread::sleep_for(2s);  // let both idle before reading memory
        (ours ? memory.ours : memory.bare).push_back(TreePssMiB(child.Pid()));
      }
    }
    std::fprintf(stderr, ".");
  }
  return {startup, memory};
}

// Peers: the browsers a tester would use instead, on the same engine, each measured from
// outside in the same way. Every program's requests go through the runner's server as their
// HTTP proxy (http_proxy), so that the program's first page, the primary address service's,
// is served by the runner under the service's own address, and each peer is given the same
// address. The page sends a beacon from its load event.
struct Peer {
  std::string name;
  std::vector<std::string> argv;  // without the address, which comes last
  std::vector<std::pair<std::string, std::string>> env = {};
};

constexpr const char* kMiniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// The peers that are installed here.
std::vector<Peer> InstalledPeers() {
  std::vector<Peer> peers = {
      {"MiniBrowser", {kMiniBrowser}},
      {"surf", {"/usr/bin/surf"}},
      // Its web processes run in a sandbox (bubblewrap), which cannot be set up in a container
      // like this machine's: it runs without, as KeshIE's and MiniBrowser's do.
      {"GNOME Web",
       {"/usr/bin/epiphany-browser", "--private-instance"},
       {{"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"}}},
  };
  std::erase_if(peers, [](const Peer& peer) { return access(peer.argv[0].c_str(), X_OK) != 0; });
  return peers;
}

// KeshIE first, then the bare view, then the installed peers.
std::vector<Peer> Contenders() {
  std::vector<Peer> programs = {{"KeshIE", {KESHIE_PROGRAM}}, {"bare view", {BARE_PROGRAM}}};
  for (auto& peer : InstalledPeers()) programs.push_back(std::move(peer));
  // KESHIE_BENCH_PROGRAMS="bare view,surf": only these besides KeshIE, which every ratio is of.
  if (const char* only = std::getenv("KESHIE_BENCH_PROGRAMS")) {
    const std::string list = "," + std::string(only) + ",";
    std::erase_if(programs, [&list](const Peer& program) {
      return program.name != "KeshIE" && list.find("," + program.name + ",") == std::string::npos;
    });
  }
  return programs;
}

struct PeerFigures {
  std::string name;
  std::vector<double> startup;
  std::vector<double> memory;
};

void PrintPeers(const std::vector<PeerFigures>& rows) {
  std::printf("\n%-12s %12s %18s %12s %18s %10s %10s\n", "program", "start-up ms", "spread",
              "PSS MiB", "spread", "ours/it", "ours/it");
  const double ours_startup = Median(rows.front().startup);
  const double ours_memory = Median(rows.front().memory);
  for (const auto& row : rows) {
    const double startup = Median(row.startup);
    const double memory = Median(row.memory);
    std::printf("%-12s %12.1f %18s %12.1f %18s %10.3f %10.3f\n", row.name.c_str(), startup,
                Spread(row.startup).c_str(), memory, Spread(row.memory).c_str(),
                startup > 0 ? ours_startup / startup : 0, memory > 0 ? ours_memory / memory : 0);
  }
  std::fflush(stdout);
}

// Start-up (process start to the first page's load event, as the server sees its beacon) and
// memory (the process tree's PSS 3 s after the beacon), alternating the programs every round
// after a warm-up round.
void StartUpAgainstPeers() {
  const std::string figure = "peers";
  test::TestServer server;
  int beacons = 0;
  const std::string page =
      address_service::PrimaryPage("203.0.113.7", true) +
      "<script>addEventListener('load', () => { navigator.sendBeacon('/keshie-beacon'); });"
      "</script>";
  server.Handle(std::string(address_probe::kPrimaryPath), [&](const test::Request&) {
    test::Response response;
    response.body = page;
    return response;
  });
  server.Handle("/keshie-beacon", [&](const test::Request&) {
    ++beacons;
    return test::Response{};
  });
  const std::string proxy = server.Url("");
  const std::vector<std::pair<std::string, std::string>> env = {
      {"http_proxy", proxy}, {"HTTP_PROXY", proxy}, {"no_proxy", ""}, {"NO_PROXY", ""}};
  const std::string address =
      std::string(KESHIE_PRIMARY_SERVICE) + std::string(address_probe::kPrimaryPath);

  const std::vector<Peer> programs = Contenders();
  std::vector<PeerFigures> rows;
  for (const auto& program : programs) rows.push_back({program.name, {}, {}});
  for (int run = -1; run < kRuns; ++run) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      std::vector<std::string> argv = programs[i].argv;
      // KeshIE takes no address: its first page is the service's, which it asks on its own.
      if (i != 0) argv.push_back(address);
      auto program_env = env;
      program_env.insert(program_env.end(), programs[i].env.begin(), programs[i].env.end());
      const int before = beacons;
      const auto start = Clock::now();
      Child child(argv, program_env);
      WaitOrStop(
          figure, programs[i].name + ": no beacon from the first page",
          [&] { return beacons > before; }, 60s);
      const double ms = Ms(Clock::now() - start);
      Settle(3s);
      const double mib = TreePssMiB(child.Pid());
      if (run < 0) continue;
      rows[i].startup.push_back(ms);
      rows[i].memory.push_back(mib);
    }
    std::fprintf(stderr, ".");
  }
  PrintPeers(rows);
}

// A loop of pages that move on by themselves: each page's load event sends a beacon and goes
// to the next page, /loop/<name>/<i> to /loop/<name>/<i + 1>, round the loop's kLoopPages
// pages. The server times each load from one beacon to the next.
constexpr int kLoopPages = 8;

struct Loop {
  std::string name;
  std::string first;                    // the address of its first page
  std::vector<Clock::time_point> seen;  // the beacons' arrivals
};

// The script that ends each loop page: the beacon, then the next page.
std::string LoopScript(const std::string& name, int page) {
  const std::string next = "/loop/" + name + "/" + std::to_string((page + 1) % kLoopPages);
  return "function keshieNext() { navigator.sendBeacon('/loop-beacon/" + name + "?" +
         std::to_string(page) + "-' + Date.now()); location.href = '" + next + "'; }";
}

// A picture of the article's, a real PNG of the size a news page's pictures have.
std::string ArticlePicture(int index) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 400, 250);
  gdk_pixbuf_fill(pixbuf, 0x336699ffu + static_cast<guint32>(index) * 0x0a0b0c00u);
  gchar* data = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  std::string png(data, size);
  g_free(data);
  return png;
}

// A resource of the article's, answered after `delay` and never kept by a cache, so that
// every load of every program asks for it again and waits as long.
void ServeDelayed(test::TestServer& server, const std::string& path, std::string body,
                  std::string type, std::chrono::milliseconds delay) {
  server.Handle(path,
                [body = std::move(body), type = std::move(type), delay](const test::Request&) {
                  test::Response response;
                  response.body = body;
                  response.content_type = type;
                  response.delay = delay;
                  response.headers = {{"Cache-Control", "no-store"}};
                  return response;
                });
}

// The realistic article: about 300 KB of markup, 8 scripts (2 in the head, 4 deferred, 2
// async), 3 style sheets, 20 pictures, 3 iframes and one web font, each with a delay of the
// kind a real site's servers and network give. Returns its markup, made like the other
// pages' (FramesetMarkup).
std::function<std::string(const std::string& head, const std::string& onload)> ServeArticle(
    test::TestServer& server) {
  for (int i = 0; i < 8; ++i) {
    std::string script = "(() => { const table = [];\n";
    while (script.size() < 30 * 1024) {
      script += "  table.push({id: " + std::to_string(script.size()) +
                ", name: 'item', values: [1, 2, 3].map((v) => v * " + std::to_string(i + 1) +
                ")});\n";
    }
    script += "  window['keshieScript" + std::to_string(i) + "'] = table.length; })();\n";
    ServeDelayed(server, "/article/s" + std::to_string(i) + ".js", script, "application/javascript",
                 std::chrono::milliseconds(20 + 5 * i));
  }
  std::string font_face;
  std::ifstream font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf",
                          std::ios::binary);
  if (font_file) {
    std::string font((std::istreambuf_iterator<char>(font_file)), std::istreambuf_iterator<char>());
    ServeDelayed(server, "/article/font.ttf", font, "font/ttf", 50ms);
    font_face =
        "@font-face { font-family: 'Article'; src: url('/article/font.ttf'); }\n"
        "h1, h2 { font-family: 'Article', sans-serif; }\n";
  }
  for (int i = 0; i < 3; ++i) {
    std::string css = i == 0 ? font_face : "";
    for (int rule = 0; css.size() < 15 * 1024; ++rule) {
      css +=
          ".c" + std::to_string(i) + "-" + std::to_string(rule) +
          " { margin: 0 0 1em; padding: 2px 4px; color: #333; border-bottom: 1px solid #ddd; }\n";
    }
    ServeDelayed(server, "/article/c" + std::to_string(i) + ".css", css, "text/css", 30ms);
    ServeDelayed(server, "/article/f" + std::to_string(i) + ".html",
                 "<html><body style='margin:0'><p>ad " + std::to_string(i) + "</p></body></html>",
                 "text/html; charset=utf-8", 40ms);
  }
  for (int i = 0; i < 20; ++i) {
    ServeDelayed(server, "/article/i" + std::to_string(i) + ".png", ArticlePicture(i), "image/png",
                 std::chrono::milliseconds(10 + 3 * i));
  }
  std::string head;
  for (int i = 0; i < 3; ++i)
    head += "<link rel='stylesheet' href='/article/c" + std::to_string(i) + ".css'>";
  for (int i = 0; i < 8; ++i) {
    const char* how = i < 2 ? "" : i < 6 ? " defer" : " async";
    head += "<script src='/article/s" + std::to_string(i) + ".js'" + how + "></script>";
  }
  std::string body = "<h1>测试浏览器的一天</h1>";
  for (int section = 0; body.size() < 300 * 1024; ++section) {
    body += "<h2 class='c0-" + std::to_string(section % 50) + "'>Section " +
            std::to_string(section) + "</h2>";
    if (section < 20) {
      body += "<figure><img src='/article/i" + std::to_string(section) +
              ".png' width='400' height='250' alt='picture'><figcaption>图 " +
              std::to_string(section) + "</figcaption></figure>";
    }
    if (section == 5 || section == 15 || section == 25) {
      body += "<iframe src='/article/f" + std::to_string(section / 10) +
              ".html' width='300' height='250'></iframe>";
    }
    for (int p = 0; p < 6; ++p) {
      body +=
          "<p class='c1-" + std::to_string(p) + "'>Lorem ipsum dolor sit amet, <a href='#s" +
          std::to_string(section) +
          "'>consectetur</a> adipiscing elit, sed do eiusmod "
          "tempor incididunt ut labore et dolore magna aliqua. 测试浏览器为网页测试人员而作。</p>";
    }
  }
  return [head, body](const std::string& more_head, const std::string& onload) {
    return "<html><head><meta charset='utf-8'><title>article</title>" + head + more_head +
           "</head><body" + (onload.empty() ? "" : " onload='" + onload + "'") + ">" + body +
           "</body></html>";
  };
}

// The soak's loop: the three pages in turn, /soak/<i> to /soak/<i + 1>, each with its beacon,
// until `loads` beacons have come; the page asked for after that stays.
struct Soak {
  int loads = 0;
  std::vector<Clock::time_point> seen;
  int console_runs = 0;
};

// A loop page of each kind, ending with `script`, which defines keshieNext.
enum class LoopKind { Frameset, Big, Article };

void ServeLoops(test::TestServer& server, std::vector<Loop>& loops, Soak* soak = nullptr) {
  ServeFrames(server);
  const auto article = ServeArticle(server);
  const auto markup = [&article](LoopKind kind, const std::string& script) {
    const std::string head = "<script>" + script + "</script>";
    switch (kind) {
      case LoopKind::Frameset:
        return FramesetMarkup(head, "keshieNext()");
      case LoopKind::Big:
        return BigMarkup(head, "keshieNext()");
      case LoopKind::Article:
        break;
    }
    return article(head, "keshieNext()");
  };
  for (int page = 0; page < kLoopPages; ++page) {
    const std::string n = std::to_string(page);
    server.Page("/loop/frameset/" + n, markup(LoopKind::Frameset, LoopScript("frameset", page)));
    server.Page("/loop/big/" + n, markup(LoopKind::Big, LoopScript("big", page)));
    ServeDelayed(server, "/loop/article/" + n,
                 markup(LoopKind::Article, LoopScript("article", page)), "text/html; charset=utf-8",
                 60ms);
  }
  if (soak) {
    // Each kind's markup once; the script, which says whether to go on, is put in per answer.
    constexpr const char* kHole = "KESHIE_SOAK_SCRIPT";
    const auto kinds = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{markup(LoopKind::Frameset, kHole), markup(LoopKind::Big, kHole),
                                 markup(LoopKind::Article, kHole)});
    for (int page = 0; page < 3 * kLoopPages; ++page) {
      const std::string next = "/soak/" + std::to_string((page + 1) % (3 * kLoopPages));
      server.Handle("/soak/" + std::to_string(page), [=](const test::Request&) {
        const std::string& kind = (*kinds)[static_cast<std::size_t>(page % 3)];
        const std::string script =
            "function keshieNext() { navigator.sendBeacon('/soak-beacon?' + Date.now());" +
            std::string(static_cast<int>(soak->seen.size()) + 1 < soak->loads
                            ? " location.href = '" + next + "';"
                            : "") +
            " }";
        test::Response response;
        response.headers = {{"Cache-Control", "no-store"}};
        const auto hole = kind.find(kHole);
        response.body = kind.substr(0, hole) + script + kind.substr(hole + std::strlen(kHole));
        if (page % 3 == 2) response.delay = 60ms;
        return response;
      });
    }
    server.Handle("/soak-beacon", [soak](const test::Request&) {
      soak->seen.push_back(Clock::now());
      return test::Response{};
    });
    server.Handle("/soak-console", [soak](const test::Request&) {
      ++soak->console_runs;
      return test::Response{};
    });
  }
  for (auto& loop : loops) {
    loop.first = server.Url("/loop/" + loop.name + "/0");
    server.Handle("/loop-beacon/" + loop.name, [&loop](const test::Request&) {
      loop.seen.push_back(Clock::now());
      return test::Response{};
    });
  }
}

// Clicks in KeshIE's window at a place of its own, through XTEST; with `text`, then types it.
void ClickAt(pid_t pid, int x, int y, const std::string& text = "") {
  std::string command = "w=$(xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                        " | tail -n 1) && eval $(xdotool getwindowgeometry --shell $w) && "
                        "xdotool mousemove $((X + " +
                        std::to_string(x) + ")) $((Y + " + std::to_string(y) + ")) click 1";
  if (!text.empty()) command += " && xdotool key ctrl+a && xdotool type \"" + text + "\"";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("xdotool: " + command);
}

// KeshIE takes no address on its command line: the runner types it into the address box and
// presses Enter, as a tester does, through the X server (xdotool).
void TypeAddress(pid_t pid, const std::string& url) {
  // The address box's place in the window: below the tool bar, left of its middle.
  ClickAt(pid, 368, 39, url);
  if (std::system("xdotool key Return") != 0) throw std::runtime_error("xdotool key Return");
}

// What each open descriptor of the process refers to, with the numbers in it dropped
// ("socket:[]", "/proc//cgroup"), so that two lists compare by kind.
std::multiset<std::string> OpenDescriptors(pid_t pid) {
  std::multiset<std::string> open;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      char target[512];
      const ssize_t size = readlink((folder + entry->d_name).c_str(), target, sizeof target - 1);
      std::string kind(target, static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
      std::erase_if(kind, [](char c) { return c >= '0' && c <= '9'; });
      open.insert(kind);
    }
    closedir(dir);
  }
  return open;
}

// The descriptors in `after` and not in `before`, as "kind, kind ...".
std::string Added(const std::multiset<std::string>& before,
                  const std::multiset<std::string>& after) {
  std::vector<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  std::string list;
  for (const auto& kind : added) list += (list.empty() ? "" : ", ") + kind;
  return list.empty() ? "none" : list;
}

// One run of KeshIE: 1,000 loads cycling the three pages, then 1,000 runs of the script box.
void SoakRun() {
  const std::string figure = "soak";
  const int loads =
      std::getenv("KESHIE_SOAK_LOADS") ? std::atoi(std::getenv("KESHIE_SOAK_LOADS")) : 1000;
  const int console_runs =
      std::getenv("KESHIE_SOAK_RUNS") ? std::atoi(std::getenv("KESHIE_SOAK_RUNS")) : 1000;
  test::TestServer server;
  std::vector<Loop> no_loops;
  Soak soak;
  soak.loads = loads;
  ServeLoops(server, no_loops, &soak);
  // KESHIE_SOAK_BARE=1: the same loop in the bare view, started at it, without console runs:
  // what the engine alone does over the loads.
  const bool bare = std::getenv("KESHIE_SOAK_BARE") != nullptr;
  Child child(bare ? std::vector<std::string>{BARE_PROGRAM, server.Url("/soak/0")}
                   : std::vector<std::string>{KESHIE_PROGRAM});
  std::multiset<std::string> fds_before;
  if (!bare) {
    WaitForLineOrStop(child, debug_lines::kBlankPageLoaded, figure, "no blank page from KeshIE",
                      30s);
    WaitForLineOrStop(child, debug_lines::kAddressProbeEnded, figure,
                      "KeshIE's address probe not ended", 30s);
    Settle(1s);
    fds_before = OpenDescriptors(child.Pid());
    TypeAddress(child.Pid(), server.Url("/soak/0"));
  }
  WaitOrStop(
      figure, "not 10 loads", [&] { return soak.seen.size() >= 10; }, 60s);
  const double pss_after_10 = TreePssMiB(child.Pid());
  const auto fds_after_10 = OpenDescriptors(child.Pid());
  WaitOrStop(
      figure, "the loads did not all come",
      [&] { return static_cast<int>(soak.seen.size()) >= loads; },
      std::chrono::seconds(10 + 3 * loads));
  Settle(2s);
  const double pss_after_loads = TreePssMiB(child.Pid());
  const auto fds_after_loads = OpenDescriptors(child.Pid());
  // The script box: a script that says it ran, then Execute, one run at a time.
  if (!bare) ClickAt(child.Pid(), 368, 66, "navigator.sendBeacon('/soak-console')");
  for (int run = 0; run < (bare ? 0 : console_runs); ++run) {
    const int before = soak.console_runs;
    ClickAt(child.Pid(), 750, 66);
    WaitOrStop(
        figure, "a console run did not come", [&] { return soak.console_runs > before; }, 10s);
  }
  Settle(2s);
  const double pss_after_all = TreePssMiB(child.Pid());
  const auto fds_after_all = OpenDescriptors(child.Pid());
  std::vector<double> times;
  for (std::size_t i = 1; i < soak.seen.size(); ++i)
    times.push_back(Ms(soak.seen[i] - soak.seen[i - 1]));
  const std::size_t window = std::min<std::size_t>(50, times.size() / 2);
  const double first = Median({times.begin(), times.begin() + static_cast<long>(window)});
  const double last = Median({times.end() - static_cast<long>(window), times.end()});
  std::printf("\nsoak: %s, %d loads, %d console runs\n", bare ? "bare view" : "KeshIE", loads,
              bare ? 0 : console_runs);
  std::printf("  PSS after 10 loads          %10.1f MiB\n", pss_after_10);
  std::printf("  PSS after the loads         %10.1f MiB (%.3f ×)\n", pss_after_loads,
              pss_after_loads / pss_after_10);
  std::printf("  PSS after the console runs  %10.1f MiB (%.3f ×)\n", pss_after_all,
              pss_after_all / pss_after_10);
  // The bare view starts at the loop: it has no count before it.
  std::printf("  descriptors: before %s, after 10 loads %zu, after the loads %zu, after all %zu\n",
              bare ? "-" : std::to_string(fds_before.size()).c_str(), fds_after_10.size(),
              fds_after_loads.size(), fds_after_all.size());
  // The bare view is counted from its tenth load, KeshIE from before its first.
  std::printf("  opened since the first count and still open: %s\n",
              Added(bare ? fds_after_10 : fds_before, fds_after_all).c_str());
  std::printf("  median load: first %zu %.1f ms, last %zu %.1f ms (%.3f ×)\n", window, first,
              window, last, first > 0 ? last / first : 0);
  std::fflush(stdout);
}

// Page loads in the loop, every program started at its first page: the median of each
// program's loads after the first two of every start, alternating the programs every round.
void LoadsAgainstPeers() {
  const std::string figure = "peer loads";
  test::TestServer server;
  std::vector<Loop> loops = {{"frameset", {}, {}}, {"big", {}, {}}, {"article", {}, {}}};
  ServeLoops(server, loops);
  const std::vector<Peer> programs = Contenders();
  const int rounds = std::max(2, kRuns / 4);
  const std::size_t per_start = 10;  // loads timed per start, after two to warm up
  std::map<std::string, std::map<std::string, std::vector<double>>> times;  // loop, program
  for (auto& loop : loops) {
    for (int round = 0; round < rounds; ++round) {
      for (const auto& program : programs) {
        loop.seen.clear();
        std::vector<std::string> argv = program.argv;
        const bool ours = program.name == "KeshIE";
        if (!ours) argv.push_back(loop.first);
        Child child(argv, program.env);
        if (ours) {
          WaitForLineOrStop(child, debug_lines::kBlankPageLoaded, figure,
                            "no blank page from KeshIE", 30s);
          TypeAddress(child.Pid(), loop.first);
        }
        WaitOrStop(
            figure, program.name + ": the " + loop.name + " loop did not go round",
            [&] { return loop.seen.size() >= per_start + 3; }, 120s);
        auto& mine = times[loop.name][program.name];
        for (std::size_t i = 3; i < per_start + 3; ++i) {
          mine.push_back(Ms(loop.seen[i] - loop.seen[i - 1]));
        }
      }
      std::fprintf(stderr, ".");
    }
  }
  std::printf("\n%-12s %-10s %12s %18s %10s\n", "program", "loop", "load ms", "spread", "ours/it");
  for (const auto& loop : loops) {
    const double ours = Median(times[loop.name]["KeshIE"]);
    for (const auto& program : programs) {
      const auto& values = times[loop.name][program.name];
      const double median = Median(values);
      std::printf("%-12s %-10s %12.1f %18s %10.3f\n", program.name.c_str(), loop.name.c_str(),
                  median, Spread(values).c_str(), median > 0 ? ours / median : 0);
    }
  }
  std::fflush(stdout);
}

// Page loads: a click on Go (ours), the layer's Navigate (layer) and the bare view's load_uri,
// each to the top-level document's completion, alternating. The layer's figures are set
// against the same bare loads.
std::vector<Figure> PageLoads(InProcess& in, bool ours, bool layer) {
  std::vector<Figure> figures;
  const std::pair<std::string, std::string> pages[] = {{"load: frameset of 2", in.frameset},
                                                       {"load: 200 KB, 20 iframes", in.big}};
  for (const auto& page : pages) {
    const std::string& name = page.first;
    const std::string& url = page.second;
    Figure load{name, "ms", {}, {}};
    Figure layer_load{name + " (layer)", "ms", {}, {}};
    // Each load starts from a blank page with the machine idle: a view that has just loaded
    // a big page still lays it out and paints it, which would slow down the next one.
    const auto from_blank = [&name](auto& view, const std::string& address) {
      view.Load(name, "about:blank");
      Settle(300ms);
      return view.Load(name, address);
    };
    if (ours) in.ours.Load(name, url);
    in.bare.Load(name, url);
    if (layer) in.layer->Load(name, url);
    for (int run = 0; run < kRuns; ++run) {
      if (ours) load.ours.push_back(from_blank(in.ours, url));
      load.bare.push_back(from_blank(in.bare, url));
      if (layer) layer_load.ours.push_back(from_blank(*in.layer, url));
    }
    layer_load.bare = load.bare;
    if (ours) figures.push_back(load);
    if (layer) figures.push_back(layer_load);
  }
  return figures;
}

// The load reports' cost: the same loads in our main window with and without them, alternating.
// The "bare" column holds the loads without them.
std::vector<Figure> ReportCost(InProcess& in) {
  std::vector<Figure> figures;
  const std::pair<std::string, std::string> pages[] = {{"report: frameset of 2", in.frameset},
                                                       {"report: 200 KB, 20 iframes", in.big}};
  for (const auto& [name, url] : pages) {
    Figure cost{name, "ms", {}, {}};
    const auto from_blank = [&name](Ours& window, const std::string& address) {
      window.Load(name, "about:blank");
      Settle(300ms);
      return window.Load(name, address);
    };
    in.ours.Load(name, url);
    in.unreported->Load(name, url);
    for (int run = 0; run < kRuns; ++run) {
      // Which goes first changes every round, so that neither always follows the other.
      const bool reported_first = run % 2 == 0;
      for (const bool reported : {reported_first, !reported_first}) {
        (reported ? cost.ours : cost.bare)
            .push_back(from_blank(reported ? in.ours : *in.unreported, url));
      }
    }
    figures.push_back(cost);
  }
  return figures;
}

// Message boxes are reported here instead of shown, until the figure is done or the run stops.
struct BoxesIntercepted {
  explicit BoxesIntercepted(std::function<void()> seen) {
    ui::SetMessageBoxInterceptor([seen](const ui::MessageBoxCall&) { seen(); });
  }
  ~BoxesIntercepted() { ui::SetMessageBoxInterceptor(nullptr); }
  BoxesIntercepted(const BoxesIntercepted&) = delete;
  BoxesIntercepted& operator=(const BoxesIntercepted&) = delete;
};

// The console: a click on Execute to the reported outcome (the failure box of a script that
// does not parse), against the engine's own round trip for the same script.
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

// The address history: Go with 10,000 entries in the list, the address near the bottom in
// other letter case. Beside it, the engine's own share of a Go: the bare view's load_uri call
// for the same address, which the click ends with. The target is absolute.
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

void Print(const std::vector<Figure>& figures) {
  std::printf("\n%-34s %-5s %12s %16s %12s %16s %8s\n", "figure", "unit", "ours", "ours spread",
              "bare", "bare spread", "ratio");
  for (const auto& f : figures) {
    const double ours = Median(f.ours);
    if (f.bare.empty()) {
      std::printf("%-34s %-5s %12.3f %16s %12s %16s %8s\n", f.name.c_str(), f.unit.c_str(), ours,
                  Spread(f.ours).c_str(), "-", "-", "-");
      continue;
    }
    const double bare = Median(f.bare);
    std::printf("%-34s %-5s %12.3f %16s %12.3f %16s %8.3f\n", f.name.c_str(), f.unit.c_str(), ours,
                Spread(f.ours).c_str(), bare, Spread(f.bare).c_str(), bare > 0 ? ours / bare : 0);
  }
  std::fflush(stdout);
}

const std::vector<std::string> kGroups = {"start-up", "loads", "layer",      "report", "console",
                                          "history",  "peers", "peer-loads", "soak"};

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  keshie::RegisterResources();
  ui::InstallDefaultErrorHandler();
  // The groups to run, by name; all without arguments.
  const std::set<std::string> chosen(argv + 1, argv + argc);
  for (const auto& group : chosen) {
    if (std::find(kGroups.begin(), kGroups.end(), group) == kGroups.end()) {
      std::string known;
      for (const auto& name : kGroups) known += " " + name;
      std::fprintf(stderr, "unknown group %s; the groups:%s\n", group.c_str(), known.c_str());
      return 2;
    }
  }
  const auto runs = [&](const char* group) { return chosen.empty() || chosen.count(group) > 0; };

  std::vector<Figure> figures;
  const auto add = [&](std::vector<Figure> more) {
    figures.insert(figures.end(), more.begin(), more.end());
  };
  try {
    if (runs("start-up")) add(StartUpAndMemory());
    if (runs("peers")) StartUpAgainstPeers();
    if (runs("peer-loads")) LoadsAgainstPeers();
    if (chosen.count("soak")) SoakRun();  // only when asked for: it takes a quarter of an hour
    if (runs("loads") || runs("layer") || runs("report") || runs("console") || runs("history")) {
      InProcess in(runs("layer"), runs("report"));
      if (runs("loads") || runs("layer")) add(PageLoads(in, runs("loads"), runs("layer")));
      if (runs("report")) add(ReportCost(in));
      if (runs("console")) add({Console(in)});
      if (runs("history")) add({History(in)});
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "\nkeshie_bench: %s\n", error.what());
    return 1;
  }
  if (!figures.empty()) Print(figures);
  return 0;
}
