// The window that follows one download: its file, how much has come, Cancel, and at the end
// "完成" with the ways to open the file and its folder, or why it failed.
#pragma once

#include "browser/FileDownload.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// What hands a file or a folder to the desktop (the program's ShellOpen).
using Opener = std::function<void(Gtk::Window* owner, const std::string& target)>;

// "512 字节", "1.5 KB", "100.0 MB": a size as the window shows it.
std::string SizeText(std::uint64_t bytes);

class DownloadWindow : public Gtk::Window {
 public:
  // Follows `download`, which is being saved at `path`. Transient for `owner` while that is
  // shown, but not modal. Without an opener the buttons that open are not offered.
  DownloadWindow(Gtk::Window* owner, browser::DownloadPtr download, std::string path,
                 Opener opener);
  ~DownloadWindow() override;

  // Controls.
  Gtk::Box Client{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label FileName;
  Gtk::Label Bytes;
  Gtk::ProgressBar Progress;
  Gtk::Label State;
  Gtk::Box Buttons{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button BtnOpenFile{"打开文件(_O)", true};
  Gtk::Button BtnOpenFolder{"打开文件夹(_F)", true};
  Gtk::Button BtnCancel{"取消(_C)", true};
  Gtk::Button BtnClose{"关闭(_L)", true};

  // Handlers.
  void DownloadProgress(std::uint64_t received, std::uint64_t total);
  void DownloadFinished(const std::string& path);
  void DownloadFailed(const std::string& reason);
  void DownloadCancelled();
  void BtnOpenFileClick();
  void BtnOpenFolderClick();
  void BtnCancelClick();
  void BtnCloseClick();
  bool FormClose(GdkEventAny* event);

  bool Ended() const { return ended_; }
  const std::string& Path() const { return path_; }

 private:
  void BuildControls();
  void WireHandlers();
  // Cancels the download if it is still running, and closes the window.
  void Close();
  // The end: Cancel gives way to the buttons that fit it.
  void ShowEnd(const std::string& state, bool whole);

  browser::DownloadPtr download_;
  std::string path_;
  Opener opener_;
  bool ended_ = false;
  std::vector<sigc::connection> connections_;
};

// Opens a window for the download and keeps it until it is closed; a download still running
// then is cancelled. The window outlives its owner.
DownloadWindow& OpenDownloadWindow(Gtk::Window* owner, browser::DownloadPtr download,
                                   std::string path, Opener opener);
// Closes them all, cancelling what still runs: for the end of the program.
void CloseDownloadWindows();
// The windows open now, oldest first.
std::vector<DownloadWindow*> DownloadWindows();

}  // namespace ui
