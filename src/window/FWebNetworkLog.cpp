// The page's network and console logs: the page's context menu asks for one, the window asks
// where it goes, and the visible browser saves it there; a network log file that the browser
// could not write of its own accord is told.
#include "ui/MessageBox.h"
#include "ui/SaveQuestion.h"
#include "window/FWeb.h"

void TF_Web::IENetworkLogAsked(bool bodies) {
  ui::AskSavePath(this, IE->NetworkLogName(),
                  [this, bodies](const std::optional<std::string>& path, Gtk::Window* owner) {
                    // None when the window has gone while the user chose.
                    if (!path || !owner) return;
                    IE->SaveNetworkLog(*path, bodies,
                                       sigc::mem_fun(*this, &TF_Web::IENetworkLogSaved));
                  });
}

void TF_Web::IENetworkLogSaved(const std::optional<std::string>& error) {
  if (!error) return;
  ui::MessageBox(this, "无法保存网络日志：" + *error, "错误", ui::MessageIcon::Warning);
}

void TF_Web::IENetworkLogNotWritten(const std::string& reason) {
  // The browser has said it on standard error; a program that drives the window sees no box.
  if (automated_) return;
  ui::MessageBox(this, reason, "错误", ui::MessageIcon::Warning);
}

void TF_Web::IEConsoleLogAsked() {
  ui::AskSavePath(this, IE->ConsoleLogName(),
                  [this](const std::optional<std::string>& path, Gtk::Window* owner) {
                    if (!path || !owner) return;
                    IE->SaveConsoleLog(*path, sigc::mem_fun(*this, &TF_Web::IEConsoleLogSaved));
                  });
}

void TF_Web::IEConsoleLogSaved(const std::optional<std::string>& error) {
  if (!error) return;
  ui::MessageBox(this, "无法保存控制台日志：" + *error, "错误", ui::MessageIcon::Warning);
}
