// The script console: the script box, its history, and the switch for script-error prompts.
#include "console/ScriptGuard.h"
#include "ui/MessageBox.h"
#include "window/FWeb.h"
#include "window/Func.h"

void TF_Web::BtnExecClick() {
  const std::string script = script_guard::Trim(CbbJs.get_entry_text().raw());
  if (script.empty()) return;
  if (script_guard::IsRefused(script)) {
    ui::MessageBox(this, "禁止执行关闭窗口脚本！", "错误", ui::MessageIcon::Warning);
    return;
  }
  CbbJs.Remember();
  // The run reports later; a slot bound to the window is emptied when the window goes, so a
  // report that comes after that reaches nothing.
  const sigc::slot<void(bool)> done = sigc::mem_fun(*this, &TF_Web::BtnExecScriptDone);
  RunCloseGuard();
  Func::RunScript(*IE, script, [done](bool ran) { done(ran); });
}

void TF_Web::BtnExecScriptDone(bool ran) {
  if (ran || !N4.get_active()) return;
  ui::MessageBox(this, "脚本执行失败！显示详细错误信息请点击菜单栏的[选项 - 显示脚本错误提示]",
                 "失败", ui::MessageIcon::Error);
}

void TF_Web::N4Click() {
  IE->SetSilent(N4.get_active());
}
