// A view's page that stops answering, and its web process gone. The rule of the questions and
// answers is Responsiveness; this part asks the page, times the question and connects the
// engine's signals of the page's process.
#pragma once

#include "browser/Browser.h"
#include "browser/Responsiveness.h"
#include "browser/webkit/ViewParts.h"

#include <sigc++/connection.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace browser::webkit {

class Recovery {
 public:
  // What the part tells the control: the page has become unresponsive; its process has gone,
  // and the page with it.
  struct Told {
    std::function<void()> unresponsive;
    std::function<void(Browser::PageEnd)> process_gone;
  };
  // `cancellable` cancels the questions still out when the control goes.
  Recovery(WebKitWebView* view, GCancellable* cancellable, Told told);
  ~Recovery();
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  // Asks the page for an answer; one that does not come in time makes it unresponsive.
  void CheckResponsive();

 private:
  static void PingAnswered(GObject* view, GAsyncResult* result, gpointer link);
  static void ViewWebProcessTerminated(WebKitWebView* view,
                                       WebKitWebProcessTerminationReason reason, gpointer self);
  static void ViewResponsiveChanged(WebKitWebView* view, GParamSpec* property, gpointer self);
  void PageUnresponsive();

  WebKitWebView* view_;
  GCancellable* cancellable_;
  Told told_;
  Responsiveness page_;
  sigc::connection ping_timeout_;
  PartLink<Recovery> link_{this};
};

}  // namespace browser::webkit
