#include "browser/webkit/WebKitBrowserScripts.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"
#include "browser/webkit/PageReportCodec.h"

#include <glibmm/main.h>

#include <memory>
#include <regex>
#include <utility>

namespace browser::webkit {

namespace {

// The engine words a failed run as "<source>:<line>[:<column>]: <message>".
ScriptError SplitEngineMessage(const std::string& text) {
  static const std::regex form(R"(^([\s\S]*?):(\d+)(?::\d+)?: ([\s\S]*)$)");
  std::smatch parts;
  if (std::regex_match(text, parts, form)) {
    return {parts[3].str(), parts[1].str(), std::stoll(parts[2].str())};
  }
  return {text, "", 0};
}

struct ScriptCall {
  std::shared_ptr<Scripts* const> link;
  ScriptDone done;
};

constexpr const char* kViewGone = "浏览器已关闭，脚本未能运行完毕。";

// A run's completion on its way to the queue's turn. Should the browser go first, and its
// queue with it, the caller still hears of the run: on the next turn of the main loop, outside
// the browser's end.
struct Completion {
  explicit Completion(ScriptDone given) : done(std::move(given)) {}
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  ~Completion() {
    if (!done) return;
    Glib::signal_idle().connect_once(
        [done = std::move(done)] { Guarded([&] { done(std::string(kViewGone)); }); });
  }
  ScriptDone done;
};

}  // namespace

Scripts::Scripts(WebKitWebView* view, const BrowserCommons& layer, GCancellable* cancellable,
                 DeliveryQueue& queue, std::function<std::string()> document_url)
    : view_(view),
      layer_(layer),
      cancellable_(cancellable),
      queue_(queue),
      document_url_(std::move(document_url)),
      error_script_(webkit_user_script_new_for_world(
          layer_.error_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr)) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  const std::string message_signal = std::string("script-message-received::") + kChannel;
  g_signal_connect(manager, message_signal.c_str(), G_CALLBACK(&Scripts::PageMessage), this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kChannel, kWorld);
}

Scripts::~Scripts() {
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
}

void Scripts::SetSilent(bool silent) {
  if (silent == silent_) return;
  silent_ = silent;
  // For the documents that start from now on, and the top-level document shown; frames
  // already shown keep what they had. Errors that come while silent are not shown.
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  if (silent) {
    webkit_user_content_manager_remove_script(manager, error_script_.get());
  } else {
    webkit_user_content_manager_add_script(manager, error_script_.get());
    webkit_web_view_evaluate_javascript(view_, layer_.error_script.c_str(), -1, kWorld, nullptr,
                                        cancellable_, nullptr, nullptr);
  }
}

void Scripts::Run(const std::string& code, ScriptDone done) {
  auto call = std::make_unique<ScriptCall>(ScriptCall{link_.Get(), std::move(done)});
  ++running_;
  webkit_web_view_evaluate_javascript(view_, code.data(), static_cast<gssize>(code.size()), nullptr,
                                      nullptr, cancellable_, &Scripts::ScriptFinished,
                                      call.release());
}

void Scripts::PageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                          gpointer self) {
  auto* scripts = static_cast<Scripts*>(self);
  Guarded([&] {
    auto report = codec::DecodeScriptError(webkit_javascript_result_get_js_value(result));
    if (!report) return;
    scripts->ErrorReported(*report);
  });
}

void Scripts::ScriptFinished(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
  GErrorOwner error;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.Out())) {
    g_object_unref(value);
  }
  std::optional<std::string> failure;
  // A node, a function or a promise cannot be passed back, but the script has run.
  if (error && !g_error_matches(error.get(), WEBKIT_JAVASCRIPT_ERROR,
                                WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT)) {
    failure =
        g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) ? kViewGone : error->message;
  }
  Scripts* scripts = *call->link;
  if (!scripts) {
    Guarded([&] { call->done(std::string(kViewGone)); });
    return;
  }
  --scripts->running_;
  Guarded([&] {
    std::optional<ScriptError> shown;
    if (failure && !scripts->silent_) {
      shown = SplitEngineMessage(*failure);
      if (shown->source.empty()) shown->source = scripts->document_url_();
    }
    auto completion = std::make_shared<Completion>(std::move(call->done));
    scripts->queue_.Post([scripts, failure, shown, completion] {
      if (shown) scripts->Show(*shown);
      std::exchange(completion->done, {})(failure);
    });
  });
}

void Scripts::ErrorReported(const ScriptErrorReport& report) {
  if (silent_) return;
  // The top-level document's errors while a script of ours runs are that script's, and its
  // completion reports them.
  if (report.top && running_ > 0) return;
  queue_.Post(
      [this, error = ScriptError{report.message, report.source, report.line}] { Show(error); });
}

void Scripts::Show(const ScriptError& error) {
  if (!layer_.prompts.script_error) return;
  layer_.prompts.script_error(WindowOf(view_), error);
}

}  // namespace browser::webkit
