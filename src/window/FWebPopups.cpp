// What happens when a page asks for a new window, and the hidden browser's relay of such
// windows into the visible one.
#include "console/ScriptGuard.h"
#include "window/FWeb.h"

void TF_Web::IENewWindow2(browser::DispatchPtr& ppDisp, bool& cancel) {
  if (N1.get_active()) {
    cancel = true;
    return;
  }
  if (N2.get_active()) {
    ppDisp = IE2->Application();
    relayed_since_probe_ = true;
  }
}

void TF_Web::IE2BeforeNavigate2(const std::string& url, bool& cancel) {
  // While the address probe runs, the hidden browser's navigations are its own. The engine
  // may take a while to begin one (its first start, for instance): the stage's wait counts
  // from here, so that no navigation of the probe begins after the probe has given it up.
  if (IpStage != RelayStage) {
    ArmProbeTimeout();
    return;
  }
  // A script address would run its code in the visible browser's current page, with that
  // page's rights, instead of opening anything: it is dropped, not relayed.
  if (!script_guard::IsScriptUrl(url)) OpenUrl(url);
  cancel = true;
}
