// The public-address probe: the hidden browser asks the address services at start, and the
// answer goes into IpPanel.
#include "browser/GlibOwners.h"
#include "browser/Guard.h"
#include "debug/DebugLines.h"
#include "probe/AddressProbe.h"
#include "window/FWeb.h"
#include "window/Func.h"

#include <glib.h>

#include <memory>

namespace {

std::string PrimaryUrl(const Settings& settings) {
  return settings.primary_service + std::string(address_probe::kPrimaryPath);
}

std::string FallbackUrl(const Settings& settings) {
  return settings.fallback_service + std::string(address_probe::kFallbackPath);
}

// What IpPanel shows of a service's answer: an address is short, and a service that answers
// with megabytes must not have them laid out in the status bar.
constexpr glong kShownCharacters = 64;

Glib::ustring Shown(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    const browser::GText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return Shown(valid.get());
  }
  if (g_utf8_strlen(text.data(), static_cast<gssize>(text.size())) <= kShownCharacters) {
    return text;
  }
  const char* end = g_utf8_offset_to_pointer(text.data(), kShownCharacters);
  return std::string(text.data(), end) + "…";
}

}  // namespace

void TF_Web::IE2DocumentComplete(const browser::DispatchPtr& /*pDisp*/) {
  if (IpStage == BlankStage) {
    AskAddressService(PrimaryStage, PrimaryUrl(settings_));
    return;
  }
  if (IpStage == PrimaryStage) {
    const std::string markup = Func::GetBodyHtml(*IE2);
    if (!address_probe::HasMarker(markup)) {
      AskAddressService(FallbackStage, FallbackUrl(settings_));
      return;
    }
    SetIpStage(RelayStage);
    const Glib::ustring address = Shown(address_probe::ExtractAddress(markup));
    StatusBar1.Panel(IpPanel).set_text(address);
    ProbeEnded(report_text::ProbeRecord::Source::Primary, address);
    return;
  }
  const std::int32_t stage = IpStage;
  SetIpStage(RelayStage);
  const std::string markup = Func::GetBodyHtml(*IE2);
  if (address_probe::LooksLikeAddress(markup)) {
    StatusBar1.Panel(IpPanel).set_text(Shown(markup));
    if (stage == FallbackStage) {
      ProbeEnded(report_text::ProbeRecord::Source::Fallback, Shown(markup));
    }
  } else if (stage == FallbackStage) {
    ProbeEnded(report_text::ProbeRecord::Source::None, "");
  }
}

void TF_Web::IE2ProbeTimeout() {
  // This wait is over; the next stage arms a new one.
  probe_timeout_ = {};
  const std::int32_t stage = IpStage;
  if (stage == RelayStage) return;
  // The page that has not come by now is given up. Should stopping complete it after all,
  // that completion has already moved the probe on.
  browser::Guarded([this] { IE2->Stop(); });
  if (IpStage != stage) return;
  probe_record_.timed_out_stages.push_back(stage);
  ShowProbeTip();
  if (stage == BlankStage) {
    AskAddressService(PrimaryStage, PrimaryUrl(settings_));
  } else if (stage == PrimaryStage) {
    AskAddressService(FallbackStage, FallbackUrl(settings_));
  } else {
    SetIpStage(RelayStage);
    ProbeEnded(report_text::ProbeRecord::Source::None, "");
  }
}

void TF_Web::SetIpStage(std::int32_t stage) {
  const bool ending = IpStage != RelayStage && stage == RelayStage;
  IpStage = stage;
  if (stage == RelayStage) {
    probe_timeout_.disconnect();
    // For scripts and benchmarks that wait for the relay to be on.
    if (ending) {
      debug_lines::Say(debug_lines::kAddressProbeEnded);
      GiveBackTheProbesProcess();
    }
  } else {
    ArmProbeTimeout();
  }
}

// The hidden browser's web process, about a sixth of the program's memory, serves the probe's
// pages; the relay needs one only at a pop-up, and the engine starts it again then. It ends a
// while after the probe's end, so that what the last service page sends from its load (a beacon,
// say) leaves first, unless a pop-up has been handed to the hidden browser by then.
void TF_Web::GiveBackTheProbesProcess() {
  relayed_since_probe_ = false;
  give_back_.disconnect();
  give_back_ = settings_.probe_clock->Start(kGiveBackDelay, [this] {
    if (!relayed_since_probe_) browser::Guarded([this] { IE2->TerminatePage(); });
  });
}

void TF_Web::ArmProbeTimeout() {
  probe_timeout_.disconnect();
  probe_timeout_ = settings_.probe_clock->Start(settings_.probe_stage_timeout,
                                                sigc::mem_fun(*this, &TF_Web::IE2ProbeTimeout));
}

void TF_Web::AskAddressService(std::int32_t stage, const std::string& url) {
  SetIpStage(stage);
  IE2->Navigate(url);
}
