// Recovery after engine faults: a page whose process has gone is reloaded once, then replaced
// by a page of our own; a page that no longer answers may have its process ended, when the user
// says so (a driven window asks nobody); the hidden browser, which shares that process, gives up
// the address probe.
#include "recovery/CrashRecovery.h"
#include "ui/MessageBox.h"
#include "window/FWeb.h"
#include "window/Func.h"

#include <gtkmm/entry.h>

namespace {

using PageEnd = browser::Browser::PageEnd;

std::string PageEndText(PageEnd reason) {
  switch (reason) {
    case PageEnd::Crashed:
      return "页面进程已崩溃";
    case PageEnd::OutOfMemory:
      return "页面进程内存不足，已被结束";
    case PageEnd::Terminated:
      return "页面脚本已被停止";
  }
  return "页面进程已结束";
}

// The address of the page shown.
std::string ShownUrl(TF_Web& window) {
  try {
    return Func::GetDocUrl(*window.IE);
  } catch (const browser::Error&) {
    // A document of another kind: the address box holds its address.
    return window.CbbUrl.get_entry_text();
  }
}

}  // namespace

void TF_Web::IEProcessTerminated(browser::Browser::PageEnd reason) {
  const std::string what = PageEndText(reason);
  // Nothing loads any more: the download that was open has been completed by the control.
  BtnStop.set_sensitive(false);
  StatusBar1.Panel(StatePanel).set_text("状态：" + what);
  const std::string url = ShownUrl(*this);
  // The page went while it held up an address the user asked for (a page hung in a dialog,
  // stopped on purpose): that address is opened now, once; should the page go again before
  // its navigation begins, the rules below take over.
  if (held_navigation_) {
    const std::string asked = *held_navigation_;
    StatusBar1.Panel(LinkPanel).set_text(what + "，正在打开所要的网页");
    OpenUrl(asked);
    held_navigation_.reset();
    return;
  }
  // A page whose script was stopped on purpose would only hang again if it were reloaded.
  if (reason != PageEnd::Terminated &&
      crash_reloads_.PageCrashed(url) == crash_recovery::Action::Reload) {
    StatusBar1.Panel(LinkPanel).set_text(what + "，正在重新打开此网页");
    IE->Refresh();
    return;
  }
  StatusBar1.Panel(LinkPanel).set_text(what + "，未再重新打开此网页");
  IE->LoadHtml(crash_recovery::ErrorPage(url, what + "。"), url);
}

void TF_Web::IEUnresponsive() {
  StatusBar1.Panel(StatePanel).set_text("状态：网页没有响应");
  // A driven page has nobody to answer the question, and ending its process would end the
  // driver's session with it: the driver's own time-outs answer its commands to the page (a
  // navigation that the page holds up ends at the page-load time-out), and its other windows
  // go on.
  if (automated_) {
    ui::SayOnStandardError("网页没有响应：" + ShownUrl(*this));
    return;
  }
  const bool stop = ui::AskYesNo(
      this,
      "此网页上的脚本没有响应，网页已无法使用。\n\n是否停止此脚本？停止后将关闭此网页，"
      "可以点击“刷新”重新打开。",
      "网页没有响应");
  if (stop) IE->TerminatePage();
}

void TF_Web::IE2ProcessTerminated(browser::Browser::PageEnd /*reason*/) {
  // The page that the probe waits for cannot complete now: the probe is given up, with
  // IpPanel as it stands, and the relay comes on. The page that the window ends itself once
  // the probe is over (GiveBackTheProbesProcess) comes here in the relay's stage.
  if (IpStage != RelayStage) SetIpStage(RelayStage);
}
