#include "FWeb.h"

#include "browser/Guard.h"

TF_Web* F_Web = nullptr;

TF_Web::TF_Web(const Settings& settings, browser::BrowserFactory& factory) : settings_(settings) {
  IE = factory.Create(nullptr);
  IE2 = factory.Create(IE.get());
  BuildControls();
  WireHandlers();
  // A failure here is shown by the default error handler; the window is still made.
  browser::Guarded([this] { FormCreate(); });
}

TF_Web::~TF_Web() {
  if (F_Web == this) F_Web = nullptr;
}

void TF_Web::WireHandlers() {
  // Navigation commands and address history.
  // Page progress.
  // Script console.
  // New windows and their relay.
  // Public-address probe.
  // Layout.
}

void TF_Web::FormCreate() {
  IpStage = 0;
  OpenUrl("about:blank");
  IpStage = 1;
  IE2->Navigate("about:blank");
  maximize();
}

void TF_Web::OpenUrl(const std::string& url) {
  StartTime = Clock::now();
  IE->Navigate(url);
}
