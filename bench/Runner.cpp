// Runs the program's code and the bare reference side by side, alternating, and prints the
// median, the spread and the ratio ours / bare of each figure. Runs on a display (the bench
// script gives it a virtual one).
#include "BareView.h"
#include "FWeb.h"
#include "Resources.h"
#include "browser/webkit/WebKitBrowserFactory.h"
#include "support/TestServer.h"
#include "support/Wait.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"
#include "ui/ScriptErrorPrompt.h"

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
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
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

// A child process whose standard output and error come back through one pipe.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      setenv("G_MESSAGES_DEBUG", "KeshIE", 1);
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
  // Waits until a line holding `text` comes; false at the deadline.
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
      if (n <= 0) return seen_.find(text) != std::string::npos;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string seen_;
};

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
        break;
      }
      std::getline(rollup, unit);
    }
  }
  return kib / 1024.0;
}

void Settle(std::chrono::milliseconds how_long) {
  test::WaitFor([] { return false; }, how_long);
}

std::string FramesetPage(test::TestServer& server) {
  server.Page("/a.html", "<html><body>a</body></html>");
  server.Page("/b.html", "<html><body>b</body></html>");
  server.Page("/frameset.html",
              "<html><frameset cols='50%,50%'><frame src='/a.html'><frame src='/b.html'>"
              "</frameset></html>");
  return server.Url("/frameset.html");
}

std::string BigPage(test::TestServer& server) {
  std::string body = "<html><head><title>big</title></head><body>";
  for (int i = 0; i < 20; ++i) {
    server.Page("/frame" + std::to_string(i) + ".html",
                "<html><body>frame " + std::to_string(i) + "</body></html>");
    body += "<iframe src='/frame" + std::to_string(i) + ".html'></iframe>";
  }
  while (body.size() < 200 * 1024) body += "<p>Lorem ipsum dolor sit amet, 测试浏览器。</p>\n";
  body += "</body></html>";
  server.Page("/big.html", body);
  return server.Url("/big.html");
}

// Our main window, measured the way a tester uses it.
struct Ours {
  explicit Ours(browser::BrowserFactory& factory) : window(MakeSettings(), factory) {
    window.show();
    test::WaitFor([&] { return top_completes > 0; }, 20s);
    // The address probe, with unreachable services, ends on its own; wait for the relay.
  }
  static Settings MakeSettings() {
    Settings settings;
    settings.primary_service = "http://127.0.0.1:9";
    settings.fallback_service = "http://127.0.0.1:9";
    return settings;
  }
  double Load(const std::string& url) {
    const int before = top_completes;
    window.CbbUrl.get_entry()->set_text(url);
    // The address is typed before Go is clicked: the window draws it first, as it does for a
    // tester, whose click comes more than a frame after the typing.
    Settle(50ms);
    const auto start = Clock::now();
    window.BtnGo.clicked();
    test::WaitFor([&] { return top_completes > before; }, 30s);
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
    test::WaitFor([&] { return top_completes > 0; }, 20s);
  }
  double Load(const std::string& url) {
    const int before = top_completes;
    const auto start = Clock::now();
    browser->Navigate(url);
    test::WaitFor([&] { return top_completes > before; }, 30s);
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
    test::WaitFor([&] { return finished > 0; }, 20s);
  }
  double Load(const std::string& url) {
    const int before = finished;
    const auto start = Clock::now();
    webkit_web_view_load_uri(view, url.c_str());
    test::WaitFor([&] { return finished > before; }, 30s);
    return Ms(Clock::now() - start);
  }
  double Evaluate(const char* code) {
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
    test::WaitFor([&] { return done; }, 10s);
    return Ms(Clock::now() - start);
  }
  WebKitWebView* view;
  int finished = 0;
};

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

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  keshie::RegisterResources();
  ui::InstallDefaultErrorHandler();
  // The groups to run, by name (start-up, loads, console, history); all without arguments.
  const std::set<std::string> chosen(argv + 1, argv + argc);
  const auto runs = [&](const char* group) { return chosen.empty() || chosen.count(group) > 0; };
  std::vector<Figure> figures;

  // Start-up and memory: whole processes, alternating, after a warm-up of each.
  Figure startup{"start-up", "ms", {}, {}};
  Figure memory{"memory (PSS, idle)", "MiB", {}, {}};
  for (int run = -1; runs("start-up") && run < kRuns; ++run) {
    for (const bool ours : {true, false}) {
      const auto start = Clock::now();
      Child child({ours ? KESHIE_PROGRAM : BARE_PROGRAM});
      if (!child.WaitForLine("blank page loaded", 30s)) {
        std::fprintf(stderr, "%s did not load its blank page\n", ours ? "KeshIE" : "bare");
        return 1;
      }
      const double ms = Ms(Clock::now() - start);
      if (ours) child.WaitForLine("address probe ended", 20s);
      if (run < 0) continue;
      (ours ? startup.ours : startup.bare).push_back(ms);
      if (run < 5) {
        std::this_thread::sleep_for(2s);  // let both idle before reading memory
        (ours ? memory.ours : memory.bare).push_back(TreePssMiB(child.Pid()));
      }
    }
    std::fprintf(stderr, ".");
  }
  if (runs("start-up")) {
    figures.push_back(startup);
    figures.push_back(memory);
  }

  // Page loads, the console and the history: in this process, on a local server.
  test::TestServer server;
  const std::string frameset = FramesetPage(server);
  const std::string big = BigPage(server);
  browser::WebKitBrowserFactory factory("about:blank", ui::ShowScriptErrorPrompt);
  Ours ours(factory);
  Bare bare;
  std::optional<Layer> layer;
  if (runs("layer")) layer.emplace(factory);
  Settle(3s);
  for (const auto& [name, url] :
       {std::pair{"load: frameset of 2", frameset}, std::pair{"load: 200 KB, 20 iframes", big}}) {
    if (!runs("loads")) break;
    Figure load{name, "ms", {}, {}};
    Figure layer_load{std::string(name) + " (layer)", "ms", {}, {}};
    ours.Load(url);
    bare.Load(url);
    if (layer) layer->Load(url);
    // Each load starts from a blank page with the machine idle: a view that has just loaded
    // a big page still lays it out and paints it, which would slow down the next one.
    const auto from_blank = [](auto& view, const std::string& page) {
      view.Load("about:blank");
      Settle(300ms);
      return view.Load(page);
    };
    for (int run = 0; run < kRuns; ++run) {
      load.ours.push_back(from_blank(ours, url));
      load.bare.push_back(from_blank(bare, url));
      if (layer) {
        layer_load.ours.push_back(from_blank(*layer, url));
        layer_load.bare.push_back(load.bare.back());
      }
    }
    figures.push_back(load);
    if (layer) figures.push_back(layer_load);
  }

  // The console: a click on Execute to the reported outcome (the failure box of a script that
  // does not parse), against the engine's own round trip for the same script.
  if (runs("console")) {
    Figure console{"console: Execute to outcome", "ms", {}, {}};
    const char* script = "this is not javascript";
    bool reported = false;
    ui::SetMessageBoxInterceptor([&](const ui::MessageBoxCall&) { reported = true; });
    ours.window.N4.set_active(true);
    ours.window.CbbJs.get_entry()->set_text(script);
    for (int run = -1; run < kRuns; ++run) {
      reported = false;
      const auto start = Clock::now();
      ours.window.BtnExec.clicked();
      test::WaitFor([&] { return reported; }, 10s);
      const double ms = Ms(Clock::now() - start);
      const double engine = bare.Evaluate(script);
      if (run < 0) continue;
      console.ours.push_back(ms);
      console.bare.push_back(engine);
    }
    ui::SetMessageBoxInterceptor(nullptr);
    figures.push_back(console);
  }

  // The address history: Go with 10,000 entries in the list, the address near the bottom.
  if (runs("history")) {
    // Beside it, the engine's own share of a Go: the bare view's load_uri call for the same
    // address, which the click ends with. The target is absolute.
    Figure history{"history: Go, 10,000 entries", "us", {}, {}};
    for (int i = 0; i < 10000; ++i) {
      ours.window.CbbUrl.append("http://host" + std::to_string(i) + ".example/path/");
    }
    ours.Load("about:blank");
    bare.Load("about:blank");
    Settle(1s);
    for (int run = 0; run < kRuns; ++run) {
      const std::string address = "http://host" + std::to_string(9000 + run) + ".example/path/";
      ours.window.CbbUrl.get_entry()->set_text("HTTP://HOST" + std::to_string(9000 + run) +
                                               ".EXAMPLE/path/");
      auto start = Clock::now();
      ours.window.BtnGo.clicked();
      history.ours.push_back(Ms(Clock::now() - start) * 1000.0);
      ours.window.IE->Stop();
      start = Clock::now();
      webkit_web_view_load_uri(bare.view, address.c_str());
      history.bare.push_back(Ms(Clock::now() - start) * 1000.0);
      webkit_web_view_stop_loading(bare.view);
      Settle(50ms);
    }
    figures.push_back(history);
  }

  Print(figures);
  return 0;
}
