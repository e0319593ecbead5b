#include "browser/webkit/WebKitBrowserFactory.h"

#include "Resources.h"
#include "browser/webkit/WebKitBrowser.h"

#include <gio/gio.h>

namespace browser {
namespace {

std::string PageScript() {
  keshie::RegisterResources();
  const std::string path = std::string(keshie::kResourcePrefix) + "page-script.js";
  GError* error = nullptr;
  GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    const std::string message = error->message;
    g_error_free(error);
    throw Error("页面脚本缺失：" + message);
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string script(data, size);
  g_bytes_unref(bytes);
  return script;
}

}  // namespace

WebKitBrowserFactory::WebKitBrowserFactory(std::string home_page)
    : layer_(std::make_shared<webkit::Layer>()) {
  layer_->home_page = std::move(home_page);
  layer_->page_script = PageScript();
  WebKitSettings* settings = webkit_settings_new();
  // Without the page cache every navigation, back and forward included, raises its events
  // and runs the page script again.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Every pop-up request reaches `create`, where the program's own policy decides.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_default_charset(settings, "UTF-8");
  layer_->settings = webkit::GObjectRef<WebKitSettings>::Adopt(settings);
}

WebKitBrowserFactory::~WebKitBrowserFactory() = default;

std::unique_ptr<Browser> WebKitBrowserFactory::Create(Browser* related) {
  auto* related_browser = dynamic_cast<webkit::WebKitBrowser*>(related);
  return std::make_unique<webkit::WebKitBrowser>(
      layer_, related_browser ? related_browser->View() : nullptr);
}

}  // namespace browser
