// What pages are given in place of the engine's defaults: the user agent per view, the colour
// scheme through the toolkit, the languages through the web context (the engine keeps one list
// for all), and the drawing of a view that the window holds at a size of its own.
#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace browser::webkit {

namespace {

constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

// The desktop's language, as the engine takes it before any is set: the first of the
// locale's names without its encoding and modifier ("zh_CN.UTF-8" as "zh_CN"). The engine reads
// "C" and "POSIX" as en-US.
std::string DesktopLanguage() {
  std::string language = g_get_language_names()[0];
  language = language.substr(0, language.find_first_of(".@"));
  return language.empty() ? "C" : language;
}

}  // namespace

WebKitSettings* WebKitBrowser::AttendedSettings() const {
  return own_settings_ ? own_settings_.get() : layer_->settings.get();
}

void WebKitBrowser::ChangeOwnSettings(const std::function<void(WebKitSettings*)>& change) {
  if (!own_settings_) own_settings_ = GObjectRef<WebKitSettings>::Adopt(NewLayerSettings(true));
  change(own_settings_.get());
  if (attended_) webkit_web_view_set_settings(view_.get(), own_settings_.get());
}

void WebKitBrowser::SetUserAgent(const std::string& user_agent) {
  ChangeOwnSettings([&](WebKitSettings* settings) {
    webkit_settings_set_user_agent(settings, user_agent.empty() ? nullptr : user_agent.c_str());
    webkit_settings_set_enable_site_specific_quirks(settings, user_agent.empty());
  });
}

void WebKitBrowser::SetHeldAtSize(bool held) {
  // Composited, the engine leaves a band of a view that a scrolled area shows only in part
  // unpainted: held there, the view draws without compositing. The switch ends the web process
  // when it comes during the view's first load, so it waits for that load's end.
  held_at_size_ = held;
  if (webkit_web_view_is_loading(view_.get()) && !first_load_ended_) {
    if (!held_load_watch_) {
      held_load_watch_ = g_signal_connect(
          view_.get(), "load-changed",
          G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
            if (event != WEBKIT_LOAD_FINISHED) return;
            auto* browser = static_cast<WebKitBrowser*>(self);
            g_signal_handler_disconnect(view, browser->held_load_watch_);
            browser->held_load_watch_ = 0;
            browser->first_load_ended_ = true;
            Guarded([&] { browser->ApplyHeldAtSize(); });
          }),
          this);
    }
    return;
  }
  ApplyHeldAtSize();
}

void WebKitBrowser::ApplyHeldAtSize() {
  const auto usual = webkit_settings_get_hardware_acceleration_policy(layer_->settings.get());
  ChangeOwnSettings([&](WebKitSettings* settings) {
    webkit_settings_set_hardware_acceleration_policy(
        settings, held_at_size_ ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER : usual);
  });
}

void WebKitBrowser::SetColorScheme(ColorScheme scheme) {
  // The engine has no scheme of its own per view in this API: it follows the toolkit's
  // preference for the screen, whose theme the program's windows are drawn in too.
  GtkSettings* toolkit = gtk_settings_get_default();
  if (!toolkit) return;
  if (!layer_->desktop_prefers_dark) {
    gboolean dark = FALSE;
    g_object_get(toolkit, kPreferDark, &dark, nullptr);
    layer_->desktop_prefers_dark = dark != FALSE;
  }
  const bool dark = scheme == ColorScheme::Dark ||
                    (scheme == ColorScheme::System && *layer_->desktop_prefers_dark);
  g_object_set(toolkit, kPreferDark, dark ? TRUE : FALSE, nullptr);
}

void SetPreferredLanguages(WebKitWebContext* context, const std::vector<std::string>& languages) {
  std::vector<const char*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

void WebKitBrowser::SetLanguages(const std::vector<std::string>& languages) {
  // The engine takes an empty list as no change: the desktop's is named instead.
  SetPreferredLanguages(
      webkit_web_view_get_context(view_.get()),
      languages.empty() ? std::vector<std::string>{DesktopLanguage()} : languages);
}

}  // namespace browser::webkit
