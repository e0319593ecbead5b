#include "browser/webkit/WebKitBrowserInternal.h"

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
  std::shared_ptr<WeakBrowser> link;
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

void WebKitBrowser::SetSilent(bool silent) {
  if (silent == silent_) return;
  silent_ = silent;
  // For the documents that start from now on, and the top-level document shown; frames
  // already shown keep what they had. Errors that come while silent are not shown.
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_.get());
  if (silent) {
    webkit_user_content_manager_remove_script(manager, error_script_.get());
  } else {
    webkit_user_content_manager_add_script(manager, error_script_.get());
    webkit_web_view_evaluate_javascript(view_.get(), layer_->error_script.c_str(), -1, kWorld,
                                        nullptr, cancellable_.get(), nullptr, nullptr);
  }
}

void WebKitBrowser::RunScript(const std::string& code, ScriptDone done) {
  auto call = std::make_unique<ScriptCall>(ScriptCall{link_, std::move(done)});
  ++scripts_running_;
  webkit_web_view_evaluate_javascript(view_.get(), code.data(), static_cast<gssize>(code.size()),
                                      nullptr, nullptr, cancellable_.get(),
                                      &WebKitBrowser::ScriptFinished, call.release());
}

void WebKitBrowser::PageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] {
    auto report = codec::DecodeScriptError(webkit_javascript_result_get_js_value(result));
    if (!report) return;
    browser->ScriptErrorReported(*report);
  });
}

void WebKitBrowser::ScriptFinished(GObject* view, GAsyncResult* result, gpointer data) {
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
  WebKitBrowser* browser = call->link->browser;
  if (!browser) {
    Guarded([&] { call->done(std::string(kViewGone)); });
    return;
  }
  --browser->scripts_running_;
  Guarded([&] {
    std::optional<ScriptError> shown;
    if (failure && !browser->silent_) {
      shown = SplitEngineMessage(*failure);
      const auto document = browser->loads_.Document();
      if (shown->source.empty() && document) shown->source = document->url;
    }
    auto completion = std::make_shared<Completion>(std::move(call->done));
    browser->queue_.Post([browser, failure, shown, completion] {
      if (shown) browser->ShowScriptError(*shown);
      std::exchange(completion->done, {})(failure);
    });
  });
}

void WebKitBrowser::ScriptErrorReported(const ScriptErrorReport& report) {
  if (silent_) return;
  // The top-level document's errors while a script of ours runs are that script's, and its
  // completion reports them.
  if (report.top && scripts_running_ > 0) return;
  queue_.Post([this, error = ScriptError{report.message, report.source, report.line}] {
    ShowScriptError(error);
  });
}

void WebKitBrowser::ShowScriptError(const ScriptError& error) {
  if (!layer_->prompts.script_error) return;
  layer_->prompts.script_error(Owner(), error);
}

}  // namespace browser::webkit
