// A view's scripts: the control's runs in the top-level document, and the page's script errors,
// which the error script reports while they are shown (not silent) and which are shown in the
// layer's script-error box.
#pragma once

#include "browser/DeliveryQueue.h"
#include "browser/DocumentModel.h"
#include "browser/PageReport.h"
#include "browser/webkit/BrowserCommons.h"
#include "browser/webkit/ViewParts.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

namespace browser::webkit {

class Scripts {
 public:
  // The layer's error script and its box for the errors, shown on `queue`'s turn; `cancellable`
  // cancels the runs still out when the control goes. `document_url`: the address of the
  // document that the control shows, for an error that names no source.
  Scripts(WebKitWebView* view, const BrowserCommons& layer, GCancellable* cancellable,
          DeliveryQueue& queue, std::function<std::string()> document_url);
  ~Scripts();
  Scripts(const Scripts&) = delete;
  Scripts& operator=(const Scripts&) = delete;

  bool Silent() const { return silent_; }
  void SetSilent(bool silent);
  // Runs the code in the top-level document; `done` follows on the main thread.
  void Run(const std::string& code, ScriptDone done);
  // The error script, or the web-process extension, reported an uncaught error of the page.
  void ErrorReported(const ScriptErrorReport& report);

 private:
  struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
  };
  static void PageMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                          gpointer self);
  static void ScriptFinished(GObject* view, GAsyncResult* result, gpointer call);
  void Show(const ScriptError& error);

  WebKitWebView* view_;
  const BrowserCommons& layer_;
  GCancellable* cancellable_;
  DeliveryQueue& queue_;
  std::function<std::string()> document_url_;
  bool silent_ = true;
  // The error script for every frame, in use while not silent.
  std::unique_ptr<WebKitUserScript, UserScriptUnref> error_script_;
  int running_ = 0;  // the control's runs not finished yet
  PartLink<Scripts> link_{this};
};

}  // namespace browser::webkit
