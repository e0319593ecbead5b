#include "browser/webkit/WebKitBrowserPrompts.h"

#include "browser/Guard.h"
#include "browser/webkit/GObjectRef.h"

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
class PromptBoxes::HeldLogin {
 public:
  explicit HeldLogin(WebKitAuthenticationRequest* asked)
      : request_(GObjectRef<WebKitAuthenticationRequest>::Share(asked)) {}
  ~HeldLogin() { Cancel(); }
  HeldLogin(const HeldLogin&) = delete;
  HeldLogin& operator=(const HeldLogin&) = delete;

  // Watches for the engine to give the request up while the prompt `id` of `prompts` is open.
  void Watch(PagePrompts* prompts, PagePrompts::Id id) {
    prompts_ = prompts;
    id_ = id;
    cancelled_handler_ = g_signal_connect(request_.get(), "cancelled",
                                          G_CALLBACK(&PromptBoxes::LoginCancelled), this);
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

  PagePrompts* Watched() const { return prompts_; }
  PagePrompts::Id Id() const { return id_; }

 private:
  GObjectRef<WebKitAuthenticationRequest> request_;
  gulong cancelled_handler_ = 0;
  PagePrompts* prompts_ = nullptr;
  PagePrompts::Id id_ = 0;
};

PromptBoxes::PromptBoxes(WebKitWebView* view, const Prompts& boxes, const bool& attended)
    : view_(view), boxes_(boxes), attended_(attended) {
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&PromptBoxes::ViewScriptDialog), this);
  g_signal_connect(view_, "authenticate", G_CALLBACK(&PromptBoxes::ViewAuthenticate), this);
}

PromptBoxes::~PromptBoxes() {
  g_signal_handlers_disconnect_by_data(view_, this);
}

gboolean PromptBoxes::ViewScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                       gpointer self) {
  // A WebDriver session answers only the engine's own dialogs.
  if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
  auto* boxes = static_cast<PromptBoxes*>(self);
  bool shown = false;
  Guarded([&] { shown = boxes->ShowPageDialog(dialog); });
  if (!shown) AnswerAtOnce(dialog);
  return TRUE;  // never the engine's own dialog, drawn inside the view
}

gboolean PromptBoxes::ViewAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                       gpointer self) {
  auto* boxes = static_cast<PromptBoxes*>(self);
  Guarded([&] { boxes->ShowLogin(request); });
  return TRUE;  // never the engine's own box, drawn inside the view
}

void PromptBoxes::LoginCancelled(WebKitAuthenticationRequest*, gpointer held) {
  // The engine has given up the request (its load has ended): the box goes unanswered. Giving it
  // up lets the login go, so nothing of it is read after.
  const auto* login = static_cast<const HeldLogin*>(held);
  PagePrompts* prompts = login->Watched();
  const PagePrompts::Id id = login->Id();
  Guarded([&] { prompts->GivenUp(id); });
}

bool PromptBoxes::ShowPageDialog(WebKitScriptDialog* dialog) {
  if (!attended_ || !boxes_.page_dialog) return false;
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
  const auto link = link_.Get();
  prompts_.Open(PagePrompts::Kind::Dialog, {unanswered, unanswered, {}}, [&](PagePrompts::Id id) {
    return boxes_.page_dialog(WindowOf(view_), shown,
                              [weak, link, id](const PageDialogAnswer& answer) {
                                const auto answered = weak.lock();
                                PromptBoxes* boxes = *link;
                                if (!answered || !boxes || !boxes->prompts_.Answered(id)) return;
                                if (answer.block_further) boxes->prompts_.StopDialogs();
                                answered->Close(&answer);
                              });
  });
  held->Asked();
  return true;
}

void PromptBoxes::ShowLogin(WebKitAuthenticationRequest* request) {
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
  if (!attended_ || !asks_for_password || !boxes_.login) {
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
  const auto link = link_.Get();
  prompts_.Open(PagePrompts::Kind::Login, std::move(ends), [&](PagePrompts::Id id) {
    held->Watch(&prompts_, id);
    return boxes_.login(WindowOf(view_), asked,
                        [weak, link, id](const std::optional<Login>& login) {
                          const auto answered = weak.lock();
                          PromptBoxes* boxes = *link;
                          if (!answered || !boxes || !boxes->prompts_.Answered(id)) return;
                          answered->Answer(login);
                        });
  });
}

}  // namespace browser::webkit
