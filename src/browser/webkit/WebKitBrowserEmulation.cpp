// What pages are given in place of the engine's defaults: the user agent per view, the colour
// scheme through the toolkit, the languages per web context.
#include "browser/webkit/WebKitBrowserInternal.h"

#include <gtk/gtk.h>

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

void WebKitBrowser::SetUserAgent(const std::string& user_agent) {
  if (!own_settings_) own_settings_ = GObjectRef<WebKitSettings>::Adopt(NewLayerSettings(true));
  WebKitSettings* settings = own_settings_.get();
  webkit_settings_set_user_agent(settings, user_agent.empty() ? nullptr : user_agent.c_str());
  webkit_settings_set_enable_site_specific_quirks(settings, user_agent.empty());
  if (attended_) webkit_web_view_set_settings(view_.get(), settings);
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

void WebKitBrowser::SetLanguages(const std::vector<std::string>& languages) {
  // The engine takes an empty list as no change: the desktop's is named instead.
  const std::vector<std::string> chosen =
      languages.empty() ? std::vector<std::string>{DesktopLanguage()} : languages;
  std::vector<const char*> list;
  for (const auto& language : chosen) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(webkit_web_view_get_context(view_.get()), list.data());
}

}  // namespace browser::webkit
