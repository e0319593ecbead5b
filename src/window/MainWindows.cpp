#include "window/MainWindows.h"

#include "browser/Guard.h"

#include <glibmm/main.h>

MainWindows::MainWindows(const Settings& settings, browser::BrowserFactory& factory,
                         const command_line::StartOptions& start)
    : settings_(settings), factory_(factory), start_(start) {
  first_ = std::make_unique<TF_Web>(settings_, factory_);
  first_->ApplyStartOptions(start_);
  first_->NetworkChanged.connect([this] { SpreadNetwork(*first_); });
}

MainWindows::~MainWindows() = default;

browser::Browser* MainWindows::OpenForSession() {
  // The driver asks for a window as its session begins: the first window, which no session has
  // driven yet, is that one.
  if (!first_given_) {
    first_given_ = true;
    return first_->IE.get();
  }
  auto window = std::make_unique<TF_Web>(settings_, factory_);
  TF_Web& opened = *window;
  // The same options as the first window, without its address: the session loads its own. The
  // network is the run's as it is now, which the bar may have changed since the start.
  command_line::StartOptions options = start_;
  options.address.reset();
  options.emulation.network = first_->Emulation().network;
  opened.ApplyStartOptions(options);
  opened.NetworkChanged.connect([this, &opened] { SpreadNetwork(opened); });
  opened.ShowAutomationBar(session_running_);
  others_.push_back(std::move(window));
  // Closed, it goes, on the next turn: the close may come from inside its own handlers. Only
  // closed: a session minimises a window by hiding it. Before anything else on that turn, so
  // that the driver's next command, which may already be waiting, no longer finds its page.
  opened.signal_delete_event().connect(
      [this, &opened](GdkEventAny*) {
        Glib::signal_idle().connect_once(
            [this, &opened] {
              browser::Guarded([&] {
                others_.remove_if([&opened](const auto& held) { return held.get() == &opened; });
              });
            },
            Glib::PRIORITY_HIGH);
        return false;
      },
      true);
  opened.show();
  return opened.IE.get();
}

void MainWindows::SpreadNetwork(const TF_Web& from) {
  const browser::NetworkConditions network = from.Emulation().network;
  // A window that takes them tells the others again; those that have them already stop there.
  const auto follow = [&network](TF_Web& window) {
    if (window.Emulation().network == network) return;
    emulation::Settings settings = window.Emulation();
    settings.network = network;
    window.ApplyEmulation(settings);
  };
  follow(*first_);
  for (const auto& window : others_) follow(*window);
}

void MainWindows::SessionChanged(bool running) {
  session_running_ = running;
  first_->ShowAutomationBar(running);
  for (const auto& window : others_) window->ShowAutomationBar(running);
}
