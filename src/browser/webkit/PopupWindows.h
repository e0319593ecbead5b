// The plain browser windows that the layer opens for pages that ask for a new window when no
// handler takes the request: a window with a view, no controls, no events.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <list>
#include <memory>

namespace browser::webkit {

class PopupWindows : public std::enable_shared_from_this<PopupWindows> {
 public:
  PopupWindows();
  ~PopupWindows();
  PopupWindows(const PopupWindows&) = delete;
  PopupWindows& operator=(const PopupWindows&) = delete;

  // A new window for a page of `opener`, hidden until the engine says it is ready. Returns
  // its view, for the engine's `create` signal.
  // None once kMostOpen of them are open.
  GtkWidget* Open(WebKitWebView* opener);
  static constexpr std::size_t kMostOpen = 20;

 private:
  class Popup;
  // Closes the window soon, outside the signal that asked for it.
  void CloseLater(const Popup* popup);

  std::list<std::unique_ptr<Popup>> popups_;
};

}  // namespace browser::webkit
