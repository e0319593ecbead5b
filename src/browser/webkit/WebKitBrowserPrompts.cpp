#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"

#include <algorithm>
#include <utility>

namespace browser::webkit {

namespace {

// Answers a dialog as a page that shows none would have it: alert returns, confirm gives false,
// prompt null, and the page may be left.
void AnswerAtOnce(WebKitScriptDialog* dialog) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  }
}

PageDialog::Kind KindOf(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return PageDialog::Kind::Alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return PageDialog::Kind::Confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return PageDialog::Kind::Prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return PageDialog::Kind::LeavePage;
  }
  return PageDialog::Kind::Alert;
}

}  // namespace

// A page's dialog while its box is open. The page waits until it is closed, once. An answer
// given while the engine is still asking is only written down: the engine completes the
// dialog itself when it is done asking, and must not see it closed before.
struct WebKitBrowser::OpenDialog {
  explicit OpenDialog(WebKitScriptDialog* held) : dialog(webkit_script_dialog_ref(held)) {}
  ~OpenDialog() { Close(nullptr); }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

  // Closes it with the user's answer, or unanswered.
  void Close(const PageDialogAnswer* answer) {
    if (!dialog) return;
    WebKitScriptDialog* closing = std::exchange(dialog, nullptr);
    if (!answer) {
      AnswerAtOnce(closing);
    } else {
      switch (webkit_script_dialog_get_dialog_type(closing)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
          webkit_script_dialog_confirm_set_confirmed(closing, answer->accepted);
          break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
          if (answer->accepted) webkit_script_dialog_prompt_set_text(closing, answer->text.c_str());
          break;
        case WEBKIT_SCRIPT_DIALOG_ALERT:
          break;
      }
    }
    if (!asking) webkit_script_dialog_close(closing);
    webkit_script_dialog_unref(closing);
  }

  WebKitScriptDialog* dialog;
  bool asking = true;  // the engine's script-dialog signal has not returned yet
  std::function<void()> close_box;
};

// A server's login request while the load waits for it. It is answered once: with the user's
// login, without one (the server's own answer then loads), or cancelled, and the load with it.
// Nothing of the login stays here once it is handed to the engine.
struct WebKitBrowser::OpenLogin {
  explicit OpenLogin(WebKitAuthenticationRequest* asked)
      : request(GObjectRef<WebKitAuthenticationRequest>::Share(asked)) {}
  ~OpenLogin() { Cancel(); }
  OpenLogin(const OpenLogin&) = delete;
  OpenLogin& operator=(const OpenLogin&) = delete;

  void Answer(const std::optional<Login>& login) {
    const auto held = Take();
    if (!held) return;
    // For the session: the engine keeps it in memory for the run, never in the keyring.
    WebKitCredential* credential =
        login ? webkit_credential_new(login->user.c_str(), login->password.c_str(),
                                      WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION)
              : nullptr;
    webkit_authentication_request_authenticate(held.get(), credential);
    if (credential) webkit_credential_free(credential);
  }
  void Cancel() {
    if (const auto held = Take()) webkit_authentication_request_cancel(held.get());
  }
  // The request, no longer watched: whoever takes it answers it.
  GObjectRef<WebKitAuthenticationRequest> Take() {
    if (cancelled_handler != 0) g_signal_handler_disconnect(request.get(), cancelled_handler);
    cancelled_handler = 0;
    return std::exchange(request, {});
  }

  GObjectRef<WebKitAuthenticationRequest> request;
  gulong cancelled_handler = 0;  // the engine's "cancelled", while the box is open
  std::function<void()> close_box;
};

gboolean WebKitBrowser::ViewScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                         gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  bool shown = false;
  Guarded([&] { shown = browser->ShowPageDialog(dialog); });
  if (!shown) AnswerAtOnce(dialog);
  return TRUE;  // never the engine's own dialog, drawn inside the view
}

gboolean WebKitBrowser::ViewAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                         gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] { browser->ShowLogin(request); });
  return TRUE;  // never the engine's own box, drawn inside the view
}

void WebKitBrowser::LoginCancelled(WebKitAuthenticationRequest* request, gpointer self) {
  // The engine has given up the request (its load has ended): the box goes unanswered.
  auto* browser = static_cast<WebKitBrowser*>(self);
  const auto found = std::ranges::find_if(browser->open_logins_, [request](const auto& open) {
    return open->request.get() == request;
  });
  if (found == browser->open_logins_.end()) return;
  const std::shared_ptr<OpenLogin> open = *found;
  browser->open_logins_.erase(found);
  open->Take();
  Guarded([&] {
    if (open->close_box) open->close_box();
  });
}

bool WebKitBrowser::ShowPageDialog(WebKitScriptDialog* dialog) {
  if (!attended_ || dialogs_blocked_ || !layer_->prompts.page_dialog) return false;
  PageDialog shown;
  shown.kind = KindOf(dialog);
  const char* message = webkit_script_dialog_get_message(dialog);
  shown.message = message ? message : "";
  if (shown.kind == PageDialog::Kind::Prompt) {
    const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
    shown.default_text = text ? text : "";
  }
  shown.offer_block = ++dialogs_of_document_ >= 2;
  auto open = std::make_shared<OpenDialog>(dialog);
  open_dialogs_.push_back(open);
  const std::weak_ptr<OpenDialog> weak = open;
  const auto link = link_;
  try {
    open->close_box =
        layer_->prompts.page_dialog(Owner(), shown, [weak, link](const PageDialogAnswer& answer) {
          const auto answered = weak.lock();
          if (!answered) return;
          if (WebKitBrowser* browser = link->browser) {
            std::erase(browser->open_dialogs_, answered);
            if (answer.block_further) browser->dialogs_blocked_ = true;
          }
          answered->Close(&answer);
        });
  } catch (...) {
    std::erase(open_dialogs_, open);
    open->Close(nullptr);
    throw;
  }
  open->asking = false;
  return true;
}

void WebKitBrowser::ShowLogin(WebKitAuthenticationRequest* request) {
  auto open = std::make_shared<OpenLogin>(request);
  // A certificate or its PIN is no user name and password: the engine goes on without one, as
  // it does by itself.
  const WebKitAuthenticationScheme scheme = webkit_authentication_request_get_scheme(request);
  const bool asks_for_password =
      scheme != WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED &&
      scheme != WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED &&
      scheme != WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED;
  // A control that shows no boxes (the hidden one) goes on without a login: its load shows the
  // server's answer.
  if (!attended_ || !asks_for_password || !layer_->prompts.login) {
    open->Answer(std::nullopt);
    return;
  }
  LoginRequest asked;
  const char* host = webkit_authentication_request_get_host(request);
  asked.host = host ? host : "";
  asked.port = webkit_authentication_request_get_port(request);
  const char* realm = webkit_authentication_request_get_realm(request);
  asked.realm = realm ? realm : "";
  asked.retry = webkit_authentication_request_is_retry(request);
  open->cancelled_handler =
      g_signal_connect(request, "cancelled", G_CALLBACK(&WebKitBrowser::LoginCancelled), this);
  open_logins_.push_back(open);
  const std::weak_ptr<OpenLogin> weak = open;
  const auto link = link_;
  try {
    open->close_box =
        layer_->prompts.login(Owner(), asked, [weak, link](const std::optional<Login>& login) {
          const auto answered = weak.lock();
          if (!answered) return;
          if (WebKitBrowser* browser = link->browser) std::erase(browser->open_logins_, answered);
          answered->Answer(login);
        });
  } catch (...) {
    std::erase(open_logins_, open);
    open->Answer(std::nullopt);
    throw;
  }
}

void WebKitBrowser::DismissPrompts() {
  auto dialogs = std::exchange(open_dialogs_, {});
  for (const auto& dialog : dialogs) {
    if (dialog->close_box) dialog->close_box();
    dialog->Close(nullptr);
  }
  DismissLogins();
}

void WebKitBrowser::DismissLogins() {
  auto logins = std::exchange(open_logins_, {});
  for (const auto& login : logins) {
    if (login->close_box) login->close_box();
    login->Cancel();
  }
}

}  // namespace browser::webkit
