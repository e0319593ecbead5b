/*
 * Follows one download per window, from its signals to the buttons offered at its end. A static
 * list owns the open windows; OpenDownloadWindow adds to it and Retire takes out. Progress updates
 * the bar, while finished, failed and cancelled all end in ShowEnd, which sets ended_. That flag
 * decides whether closing or destroying the window still cancels the download. Each way of closing
 * goes through Close, which cancels if needed and then retires the window.
 */
#include "ui/DownloadWindow.h"

#include <glib.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ui {
namespace {

// Holds the windows by pointer, so a window's address stays the same when the vector grows or
// loses an element.
std::vector<std::unique_ptr<DownloadWindow>>& Open() {
  static std::vector<std::unique_ptr<DownloadWindow>> open;
  return open;
}

// Takes the window out of the list; it is destroyed after the handler that closed it.
void Retire(DownloadWindow* window) {
  auto& open = Open();
  const auto found =
      std::ranges::find_if(open, [&](const auto& held) { return held.get() == window; });
  // A window already taken out is not found, so retiring it again does nothing.
  if (found == open.end()) return;
  // Moved out before the erase, which would otherwise destroy the window while its own handler is
  // running.
  std::shared_ptr<DownloadWindow> closing(std::move(*found));
  open.erase(found);
  closing->hide();
  // The capture keeps the window until the main loop is idle; dropping the slot then destroys it.
  Glib::signal_idle().connect_once([closing] {});
}

}  // namespace

// Steps of 1024 with one decimal: 1023 stays in bytes, 1536 gives "1.5 KB", and 1048576 passes
// 1024 KB to become "1.0 MB".
std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " 字节";
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Stops at the last unit, so sizes past 1024 TB are still given in TB.
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

// `path` is where the file is expected; DownloadFinished may replace it. `opener` may be empty,
// and the buttons that open things then stay hidden.
DownloadWindow::DownloadWindow(Gtk::Window* owner, browser::DownloadPtr download, std::string path,
                               Opener opener)
    : download_(std::move(download)), path_(std::move(path)), opener_(std::move(opener)) {
  if (owner) set_transient_for(*owner);
  BuildControls();
  WireHandlers();
  if (owner) {
    // A window that closes (a pop-up that only brought the file) leaves the download going.
    connections_.push_back(owner->signal_hide().connect([this] { unset_transient_for(); }));
  }
}

DownloadWindow::~DownloadWindow() {
  // Disconnected before the Cancel below, so that a signal it raises cannot reach a window that is
  // being destroyed.
  for (auto& connection : connections_) connection.disconnect();
  if (!ended_) download_->Cancel();
}

void DownloadWindow::BuildControls() {
  set_title("下载");
  set_modal(false);
  set_resizable(false);
  set_default_size(420, -1);
  set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  Client.set_spacing(8);
  Client.set_border_width(12);
  // Names and reasons come from servers and the engine: plain text, never markup.
  for (Gtk::Label* label : {&FileName, &Bytes, &State}) {
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    label->set_max_width_chars(50);
  }
  FileName.set_text(Glib::path_get_basename(path_));
  FileName.set_tooltip_text(path_);
  Bytes.set_text("已下载 " + SizeText(0));
  State.set_text("正在下载..");
  State.set_line_wrap(true);
  // Undoes the loop's setting for this label: a long failure reason wraps over several lines
  // instead of losing its middle.
  State.set_ellipsize(Pango::ELLIPSIZE_NONE);
  Buttons.set_spacing(6);
  Buttons.set_halign(Gtk::ALIGN_END);
  Buttons.pack_start(BtnOpenFile, Gtk::PACK_SHRINK);
  Buttons.pack_start(BtnOpenFolder, Gtk::PACK_SHRINK);
  Buttons.pack_start(BtnCancel, Gtk::PACK_SHRINK);
  Buttons.pack_start(BtnClose, Gtk::PACK_SHRINK);
  Client.pack_start(FileName, Gtk::PACK_SHRINK);
  Client.pack_start(Progress, Gtk::PACK_SHRINK);
  Client.pack_start(Bytes, Gtk::PACK_SHRINK);
  Client.pack_start(State, Gtk::PACK_SHRINK);
  Client.pack_start(Buttons, Gtk::PACK_SHRINK);
  add(Client);
  show_all();
  // Must follow show_all, which would show these again. ShowEnd brings them out when the download
  // ends.
  BtnOpenFile.hide();
  BtnOpenFolder.hide();
  BtnClose.hide();
}

void DownloadWindow::WireHandlers() {
  connections_.push_back(
      download_->Progress.connect(sigc::mem_fun(*this, &DownloadWindow::DownloadProgress)));
  connections_.push_back(
      download_->Finished.connect(sigc::mem_fun(*this, &DownloadWindow::DownloadFinished)));
  connections_.push_back(
      download_->Failed.connect(sigc::mem_fun(*this, &DownloadWindow::DownloadFailed)));
  connections_.push_back(
      download_->Cancelled.connect(sigc::mem_fun(*this, &DownloadWindow::DownloadCancelled)));
  BtnOpenFile.signal_clicked().connect(sigc::mem_fun(*this, &DownloadWindow::BtnOpenFileClick));
  BtnOpenFolder.signal_clicked().connect(sigc::mem_fun(*this, &DownloadWindow::BtnOpenFolderClick));
  BtnCancel.signal_clicked().connect(sigc::mem_fun(*this, &DownloadWindow::BtnCancelClick));
  BtnClose.signal_clicked().connect(sigc::mem_fun(*this, &DownloadWindow::BtnCloseClick));
  signal_delete_event().connect(sigc::mem_fun(*this, &DownloadWindow::FormClose));
}

// A total of 0 gives nothing to measure against, so the bar only pulses. Otherwise 512 of 2048
// bytes gives 0.25, and the cap holds the bar at full if more arrives than was announced.
void DownloadWindow::DownloadProgress(std::uint64_t received, std::uint64_t total) {
  if (total > 0) {
    Bytes.set_text("已下载 " + SizeText(received) + "，共 " + SizeText(total));
    Progress.set_fraction(
        std::min(1.0, static_cast<double>(received) / static_cast<double>(total)));
  } else {
    Bytes.set_text("已下载 " + SizeText(received));
    Progress.pulse();
  }
}

void DownloadWindow::DownloadFinished(const std::string& path) {
  // The path reported at the end wins, as the open buttons use path_; an empty one keeps the path
  // given at the start.
  if (!path.empty()) path_ = path;
  Progress.set_fraction(1.0);
  ShowEnd("完成", true);
}

void DownloadWindow::DownloadFailed(const std::string& reason) {
  ShowEnd("下载失败：" + reason, false);
  // The reason, for copying.
  State.set_selectable(true);
}

void DownloadWindow::DownloadCancelled() {
  ShowEnd("已取消", false);
}

// `whole` is true only for a finished download. The open buttons need that and an opener;
// otherwise Close is the only button left, and it takes the focus.
void DownloadWindow::ShowEnd(const std::string& state, bool whole) {
  ended_ = true;
  State.set_text(state);
  BtnCancel.hide();
  BtnOpenFile.set_visible(whole && opener_);
  BtnOpenFolder.set_visible(whole && opener_);
  BtnClose.show();
  (whole && opener_ ? BtnOpenFile : BtnClose).grab_focus();
}

void DownloadWindow::BtnOpenFileClick() {
  if (opener_) opener_(this, path_);
}

// The same opener gets the directory: for "/tmp/a.zip" that is "/tmp".
void DownloadWindow::BtnOpenFolderClick() {
  if (opener_) opener_(this, Glib::path_get_dirname(path_));
}

void DownloadWindow::BtnCancelClick() {
  Close();
}

void DownloadWindow::BtnCloseClick() {
  Close();
}

// Returning true stops GTK's own destruction of the window, which belongs to the list until
// Retire.
bool DownloadWindow::FormClose(GdkEventAny*) {
  Close();
  return true;
}

// If cancelling raises Cancelled, ShowEnd sets ended_, and the destructor does not cancel a second
// time.
void DownloadWindow::Close() {
  // A download still running goes with its window.
  if (!ended_) download_->Cancel();
  Retire(this);
}

// The list owns the new window. The reference returned is good until the window has closed and the
// main loop has been idle.
DownloadWindow& OpenDownloadWindow(Gtk::Window* owner, browser::DownloadPtr download,
                                   std::string path, Opener opener) {
  Open().push_back(std::make_unique<DownloadWindow>(owner, std::move(download), std::move(path),
                                                    std::move(opener)));
  DownloadWindow& window = *Open().back();
  window.present();
  return window;
}

// Calls the handler directly, so it works while the Close button is hidden, and cancels downloads
// still running. Each call takes its window out of the list, which is what ends the loop.
void CloseDownloadWindows() {
  while (!Open().empty()) Open().back()->BtnCloseClick();
}

// Borrowed pointers in the order of opening; the vector is a copy, so windows may be closed while
// going through it.
std::vector<DownloadWindow*> DownloadWindows() {
  std::vector<DownloadWindow*> windows;
  for (const auto& window : Open()) windows.push_back(window.get());
  return windows;
}

}  // namespace ui
