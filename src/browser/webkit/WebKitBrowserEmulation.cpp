#include "browser/webkit/WebKitBrowserEmulation.h"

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

Emulation::Emulation(WebKitWebView* view, BrowserCommons& layer, const bool& attended)
    : view_(view), layer_(layer), attended_(attended) {}

Emulation::~Emulation() {
  if (held_load_watch_) g_signal_handler_disconnect(view_, held_load_watch_);
}

WebKitSettings* Emulation::AttendedSettings() const {
  return own_settings_ ? own_settings_.get() : layer_.settings.get();
}

void Emulation::ChangeOwnSettings(const std::function<void(WebKitSettings*)>& change) {
  if (!own_settings_) own_settings_ = GObjectRef<WebKitSettings>::Adopt(NewLayerSettings(true));
  change(own_settings_.get());
  if (attended_) webkit_web_view_set_settings(view_, own_settings_.get());
}

void Emulation::SetUserAgent(const std::string& user_agent) {
  ChangeOwnSettings([&](WebKitSettings* settings) {
    webkit_settings_set_user_agent(settings, user_agent.empty() ? nullptr : user_agent.c_str());
    webkit_settings_set_enable_site_specific_quirks(settings, user_agent.empty());
  });
}

void Emulation::SetHeldAtSize(bool held) {
  // Composited, the engine leaves a band of a view that a scrolled area shows only in part
  // unpainted: held there, the view draws without compositing. The switch ends the web process
  // when it comes during the view's first load, so it waits for that load's end.
  held_at_size_ = held;
  if (webkit_web_view_is_loading(view_) && !first_load_ended_) {
    if (!held_load_watch_) {
      held_load_watch_ =
          g_signal_connect(view_, "load-changed", G_CALLBACK(&Emulation::FirstLoadChanged), this);
    }
    return;
  }
  ApplyHeldAtSize();
}

void Emulation::FirstLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* emulation = static_cast<Emulation*>(self);
  g_signal_handler_disconnect(view, emulation->held_load_watch_);
  emulation->held_load_watch_ = 0;
  emulation->first_load_ended_ = true;
  Guarded([&] { emulation->ApplyHeldAtSize(); });
}

void Emulation::ApplyHeldAtSize() {
  const auto usual = webkit_settings_get_hardware_acceleration_policy(layer_.settings.get());
  ChangeOwnSettings([&](WebKitSettings* settings) {
    webkit_settings_set_hardware_acceleration_policy(
        settings, held_at_size_ ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER : usual);
  });
}

void Emulation::SetColorScheme(Browser::ColorScheme scheme) {
  // The engine has no scheme of its own per view in this API: it follows the toolkit's
  // preference for the screen, whose theme the program's windows are drawn in too.
  GtkSettings* toolkit = gtk_settings_get_default();
  if (!toolkit) return;
  if (!layer_.desktop_prefers_dark) {
    gboolean dark = FALSE;
    g_object_get(toolkit, kPreferDark, &dark, nullptr);
    layer_.desktop_prefers_dark = dark != FALSE;
  }
  const bool dark = scheme == Browser::ColorScheme::Dark ||
                    (scheme == Browser::ColorScheme::System && *layer_.desktop_prefers_dark);
  g_object_set(toolkit, kPreferDark, dark ? TRUE : FALSE, nullptr);
}

void SetPreferredLanguages(WebKitWebContext* context, const std::vector<std::string>& languages) {
  std::vector<const char*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

void Emulation::SetLanguages(const std::vector<std::string>& languages) {
  // The engine takes an empty list as no change: the desktop's is named instead.
  SetPreferredLanguages(
      webkit_web_view_get_context(view_),
      languages.empty() ? std::vector<std::string>{DesktopLanguage()} : languages);
}

}  // namespace browser::webkit
