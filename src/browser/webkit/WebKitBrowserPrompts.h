// A view's page prompts: the dialogs its pages ask for and the logins their servers ask for,
// shown in the program's boxes while the page or its load waits, and closed unanswered when the
// control is asked for something else. The rule is PagePrompts; this part holds the engine's
// requests and connects the engine's signals for them.
#pragma once

#include "browser/HostPrompts.h"
#include "browser/PagePrompts.h"
#include "browser/webkit/ViewParts.h"

#include <webkit2/webkit2.h>

namespace browser::webkit {

class PromptBoxes {
 public:
  // `boxes`: the layer's, in which prompts are shown. `attended`: the view has a user; without
  // one the page is answered as one that shows no boxes would have it.
  PromptBoxes(WebKitWebView* view, const Prompts& boxes, const bool& attended);
  ~PromptBoxes();
  PromptBoxes(const PromptBoxes&) = delete;
  PromptBoxes& operator=(const PromptBoxes&) = delete;

  // Closes the page's open dialogs and login boxes unanswered: the user has asked the view for
  // something else, which the page would hold up while it waits. The loads that wait for a
  // login are cancelled.
  void Dismiss() { prompts_.Commanded(); }
  // A new top-level document committed.
  void DocumentCommitted() { prompts_.DocumentCommitted(); }

 private:
  class HeldLogin;
  static gboolean ViewScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean ViewAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                   gpointer self);
  static void LoginCancelled(WebKitAuthenticationRequest* request, gpointer held);
  bool ShowPageDialog(WebKitScriptDialog* dialog);
  // Asks the user for the server's login, or goes on without one where no box is shown.
  void ShowLogin(WebKitAuthenticationRequest* request);

  WebKitWebView* view_;
  const Prompts& boxes_;
  const bool& attended_;
  PagePrompts prompts_;
  PartLink<PromptBoxes> link_{this};
};

}  // namespace browser::webkit
