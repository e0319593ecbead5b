#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"

#include <memory>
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

// The engine's dialog while the page waits for it; it is closed once. An answer given while the
// engine is still asking is only written down: the engine completes the dialog itself when it is
// done asking, and must not see it closed before.
class HeldDialog {
 public:
  explicit HeldDialog(WebKitScriptDialog* held) : dialog_(webkit_script_dialog_ref(held)) {}
  ~HeldDialog() { Close(nullptr); }
  HeldDialog(const HeldDialog&) = delete;
  HeldDialog& operator=(const HeldDialog&) = delete;

  // The engine's script-dialog signal has returned.
  void Asked() { asking_ = false; }

  // Closes it with the user's answer, or unanswered.
  void Close(const PageDialogAnswer* answer) {
    if (!dialog_) return;
    WebKitScriptDialog* closing = std::exchange(dialog_, nullptr);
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
    if (!asking_) webkit_script_dialog_close(closing);
    webkit_script_dialog_unref(closing);
  }

 private:
  WebKitScriptDialog* dialog_;
  bool asking_ = true;
};

}  // namespace

// The server's login request while the load waits for it. It is answered once: with the user's
// login, without one (the server's own answer then loads), or cancelled, and the load with it.
// Nothing of the login stays here once it is handed to the engine.
class WebKitBrowser::HeldLogin {
 public:
  explicit HeldLogin(WebKitAuthenticationRequest* asked)
      : request_(GObjectRef<WebKitAuthenticationRequest>::Share(asked)) {}
  ~HeldLogin() { Cancel(); }
  HeldLogin(const HeldLogin&) = delete;
  HeldLogin& operator=(const HeldLogin&) = delete;

  // Watches for the engine to give the request up while the browser's prompt `id` is open.
  void Watch(WebKitBrowser* browser, PagePrompts::Id id) {
    browser_ = browser;
    id_ = id;
    cancelled_handler_ = g_signal_connect(request_.get(), "cancelled",
                                          G_CALLBACK(&WebKitBrowser::LoginCancelled), this);
  }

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
    if (cancelled_handler_ != 0) g_signal_handler_disconnect(request_.get(), cancelled_handler_);
    cancelled_handler_ = 0;
    return std::exchange(request_, {});
  }

  WebKitBrowser* Browser() const { return browser_; }
  PagePrompts::Id Id() const { return id_; }

 private:
  GObjectRef<WebKitAuthenticationRequest> request_;
  gulong cancelled_handler_ = 0;
  WebKitBrowser* browser_ = nullptr;
  PagePrompts::Id id_ = 0;
};

gboolean WebKitBrowser::ViewScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                         gpointer self) {
  // A WebDriver session answers only the engine's own dialogs.
  if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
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

void WebKitBrowser::LoginCancelled(WebKitAuthenticationRequest*, gpointer held) {
  // The engine has given up the request (its load has ended): the box goes unanswered. Giving it
  // up lets the login go, so nothing of it is read after.
  const auto* login = static_cast<const HeldLogin*>(held);
  WebKitBrowser* browser = login->Browser();
  const PagePrompts::Id id = login->Id();
  Guarded([&] { browser->prompts_.GivenUp(id); });
}

bool WebKitBrowser::ShowPageDialog(WebKitScriptDialog* dialog) {
  if (!attended_ || !layer_->prompts.page_dialog) return false;
  const auto offer_block = prompts_.DialogAsked();
  if (!offer_block) return false;
  PageDialog shown;
  shown.kind = KindOf(dialog);
  const char* message = webkit_script_dialog_get_message(dialog);
  shown.message = message ? message : "";
  if (shown.kind == PageDialog::Kind::Prompt) {
    const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
    shown.default_text = text ? text : "";
  }
  shown.offer_block = *offer_block;
  const auto held = std::make_shared<HeldDialog>(dialog);
  const auto unanswered = [held] { held->Close(nullptr); };
  const std::weak_ptr<HeldDialog> weak = held;
  const auto link = link_;
  prompts_.Open(PagePrompts::Kind::Dialog, {unanswered, unanswered, {}}, [&](PagePrompts::Id id) {
    return layer_->prompts.page_dialog(
        Owner(), shown, [weak, link, id](const PageDialogAnswer& answer) {
          const auto answered = weak.lock();
          WebKitBrowser* browser = link->browser;
          if (!answered || !browser || !browser->prompts_.Answered(id)) return;
          if (answer.block_further) browser->prompts_.StopDialogs();
          answered->Close(&answer);
        });
  });
  held->Asked();
  return true;
}

void WebKitBrowser::ShowLogin(WebKitAuthenticationRequest* request) {
  const auto held = std::make_shared<HeldLogin>(request);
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
    held->Answer(std::nullopt);
    return;
  }
  LoginRequest asked;
  const char* host = webkit_authentication_request_get_host(request);
  asked.host = host ? host : "";
  asked.port = webkit_authentication_request_get_port(request);
  const char* realm = webkit_authentication_request_get_realm(request);
  asked.realm = realm ? realm : "";
  asked.retry = webkit_authentication_request_is_retry(request);
  PagePrompts::Ends ends;
  ends.unanswered = [held] { held->Cancel(); };
  ends.unshown = [held] { held->Answer(std::nullopt); };
  ends.given_up = [held] { held->Take(); };
  const std::weak_ptr<HeldLogin> weak = held;
  const auto link = link_;
  prompts_.Open(PagePrompts::Kind::Login, std::move(ends), [&](PagePrompts::Id id) {
    held->Watch(this, id);
    return layer_->prompts.login(Owner(), asked,
                                 [weak, link, id](const std::optional<Login>& login) {
                                   const auto answered = weak.lock();
                                   WebKitBrowser* browser = link->browser;
                                   if (!answered || !browser || !browser->prompts_.Answered(id))
                                     return;
                                   answered->Answer(login);
                                 });
  });
}

void WebKitBrowser::DismissPrompts() {
  prompts_.Commanded();
}

}  // namespace browser::webkit
