// How the visible browser's loads show in the caption, the address box and the status bar.
#include "status/ElapsedTime.h"
#include "window/FWeb.h"
#include "window/Func.h"

#include <gtkmm/entry.h>

namespace {

std::string FramesText(std::int32_t count) {
  return "框架数：" + std::to_string(count);
}

}  // namespace

void TF_Web::IEBeforeNavigate2(const std::string& /*url*/, bool& /*cancel*/) {
  held_navigation_.reset();
  StatusBar1.Panel(FramesPanel).set_text("框架数：?");
  StatusBar1.Panel(StatePanel).set_text("状态：初始化..");
}

void TF_Web::IEDownloadBegin() {
  StatusBar1.Panel(StatePanel).set_text("状态：正在下载..");
  BtnStop.set_sensitive(true);
}

void TF_Web::IEDownloadComplete() {
  set_title(Func::GetDocTitle(*IE));
  // Only the text: the history keeps what the user went to.
  const std::string url = Func::GetDocUrl(*IE);
  CbbUrl.get_entry()->set_text(url);
  // Pages may not close the window that tests them. A blank page has no script of its own
  // that could: there the guard waits for the first script the window runs in it, so that
  // the page's script engine is not started for nothing.
  close_guard_due_ = true;
  if (url != "about:blank") RunCloseGuard();
  BtnStop.set_sensitive(false);
  StatusBar1.Panel(FramesPanel).set_text(FramesText(Func::GetFrameCount(*IE)));
  StatusBar1.Panel(StatePanel).set_text("状态：正在打开..");
  StatusBar1.Panel(TimePanel).set_text(elapsed::ElapsedTimeText(StartTime, Clock::now()));
}

void TF_Web::RunCloseGuard() {
  if (!close_guard_due_) return;
  close_guard_due_ = false;
  // Whether the page took it is not ours.
  Func::RunScript(*IE, "window.close=null", [](bool) {});
}

void TF_Web::IEDocumentComplete(const browser::DispatchPtr& pDisp) {
  const bool top_level = IE->Application() == pDisp;
  StatusBar1.Panel(FramesPanel).set_text(FramesText(Func::GetFrameCount(*IE)));
  StatusBar1.Panel(StatePanel).set_text(top_level ? "状态：已完成！" : "状态：部份完成..");
  StatusBar1.Panel(TimePanel).set_text(elapsed::ElapsedTimeText(StartTime, Clock::now()));
}

void TF_Web::IEStatusTextChange(const std::string& text) {
  StatusBar1.Panel(LinkPanel).set_text(text);
}
