#include "browser/webkit/WebKitBrowserFactory.h"

#include "browser/webkit/AutomationSessions.h"
#include "browser/webkit/PageReportCodec.h"
#include "browser/webkit/WebKitBrowser.h"
#include "browser/webkit/WebKitBrowserDownloads.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace browser {

namespace webkit {

WebKitSettings* NewLayerSettings(bool inspector) {
  WebKitSettings* settings = webkit_settings_new();
  // Without the page cache every navigation, back and forward included, raises its events
  // and reports its document again.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Every pop-up request reaches `create`, where the program's own policy decides.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_default_charset(settings, "UTF-8");
  // The web inspector, and its item in the page's context menu.
  webkit_settings_set_enable_developer_extras(settings, inspector);
  return settings;
}

}  // namespace webkit

namespace {

// A web context whose web processes load the layer's extension and whose pages store what they
// store in `folder`, with the time zone given, if any.
WebKitWebContext* NewContext(const std::filesystem::path& folder,
                             const std::filesystem::path& extensions, bool load_reports,
                             bool console_logs, const std::string& time_zone) {
  const std::string data = (folder / "data").string();
  const std::string cache = (folder / "cache").string();
  const auto manager =
      webkit::GObjectRef<WebKitWebsiteDataManager>::Adopt(webkit_website_data_manager_new(
          "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  // Logins are the session's alone: none goes to the user's keyring.
  webkit_website_data_manager_set_persistent_credential_storage_enabled(manager.get(), FALSE);
  auto* context = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
                   "time-zone-override", time_zone.empty() ? nullptr : time_zone.c_str(), nullptr));
  webkit_web_context_set_web_extensions_directory(context, extensions.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(bb)", static_cast<gboolean>(load_reports),
                             static_cast<gboolean>(console_logs)));
  return context;
}

}  // namespace

WebKitBrowserFactory::WebKitBrowserFactory(Options options, Prompts prompts, LoadReports reports)
    : layer_(std::make_shared<webkit::BrowserCommons>()) {
  layer_->home_page = std::move(options.home_page);
  layer_->load_reports = reports == LoadReports::Kept;
  layer_->prompts = std::move(prompts);
  layer_->error_script = std::move(options.error_script);
  layer_->network_logs = options.network_logs;
  layer_->network_log_folder = std::move(options.network_log_folder);
  layer_->console_logs = options.console_logs;
  if (options.console_logs && options.console_log_file) {
    layer_->console_file = std::make_shared<ConsoleFile>(*options.console_log_file);
  }
  layer_->har_maker = {.creator = options.program_name,
                       .creator_version = options.program_version,
                       .browser = options.program_name,
                       .browser_version = options.program_version};
  // A web context of the layer's own, whose web processes load the layer's extension.
  const auto& extensions = options.extension_folder;
  if (!std::filesystem::exists(extensions / webkit::codec::kExtensionFile)) {
    throw Error("浏览器扩展缺失：" + (extensions / webkit::codec::kExtensionFile).string());
  }
  // What pages store (cache, cookies, site storage, HSTS) is kept in a folder of this run's,
  // removed at its end, so that every run starts clean and nothing is written under the
  // user's folders. Not an ephemeral session: the engine's console gives the page's own
  // messages (script errors, console.error) only outside one, and its HTTP cache makes a
  // plain reload ask the server whether a resource changed, as it does for the page's users.
  layer_->run_folder = std::make_unique<RunFolder>(g_get_tmp_dir());
  WebKitWebContext* context =
      NewContext(layer_->run_folder->Path(), extensions, layer_->load_reports, layer_->console_logs,
                 options.time_zone);
  layer_->context = webkit::GObjectRef<WebKitWebContext>::Adopt(context);
  if (!options.languages.empty()) webkit::SetPreferredLanguages(context, options.languages);
  // The hidden controls' pages, which keep the desktop's time zone.
  if (!options.time_zone.empty()) {
    layer_->plain_context = webkit::GObjectRef<WebKitWebContext>::Adopt(
        NewContext(layer_->run_folder->Path() / "plain", extensions, layer_->load_reports,
                   layer_->console_logs, ""));
  }
  // Every download of the layer's views, whether a response or a link began it.
  for (WebKitWebContext* each : {context, layer_->plain_context.get()}) {
    if (!each) continue;
    g_signal_connect_data(
        each, "download-started", G_CALLBACK(&webkit::Downloads::ContextDownloadStarted),
        new std::weak_ptr<webkit::BrowserCommons>(layer_),
        [](gpointer layer, GClosure*) {
          delete static_cast<std::weak_ptr<webkit::BrowserCommons>*>(layer);
        },
        GConnectFlags{});
  }
  // The hidden controls' views keep website data of their own (WebKitBrowser), so the run's
  // cookies are the context's alone.
  layer_->site_data = std::make_unique<webkit::WebKitSiteData>(
      webkit_web_context_get_website_data_manager(context));
  if (!options.cookies.empty()) layer_->site_data->Seed(options.cookies);
  // Before the first view, so that the conditions hold from the run's first request.
  layer_->network =
      std::make_unique<webkit::NetworkLink>(webkit_web_context_get_website_data_manager(context));
  layer_->network->Set(options.network);
  if (options.automation) {
    layer_->automation = std::make_unique<webkit::AutomationSessions>(context);
  }
  // Compiled now, so that the rules are likely ready by the first load, which waits for them
  // if not.
  layer_->blocking =
      std::make_shared<webkit::RequestBlocking>(layer_->run_folder->Path() / "content-filters");
  layer_->blocking->Set(options.network.blocked);
  layer_->settings = webkit::GObjectRef<WebKitSettings>::Adopt(webkit::NewLayerSettings(true));
  layer_->unattended_settings =
      webkit::GObjectRef<WebKitSettings>::Adopt(webkit::NewLayerSettings(false));
}

WebKitBrowserFactory::~WebKitBrowserFactory() = default;

std::unique_ptr<Browser> WebKitBrowserFactory::Create(Browser* related) {
  auto* related_browser = dynamic_cast<webkit::WebKitBrowser*>(related);
  auto browser = std::make_unique<webkit::WebKitBrowser>(
      layer_, related_browser ? related_browser->View() : nullptr, layer_->automation != nullptr);
  // A visible control writes its pages' logs into the folder, if one was given; the hidden
  // controls' pages are the program's own business, not the tester's.
  browser->WriteNetworkLogFiles();
  browser->WriteConsoleFile();
  return browser;
}

std::unique_ptr<Browser> WebKitBrowserFactory::CreateHidden(Browser*) {
  // Its website data is its own, so it shares no web process with the visible controls (and
  // is never driven with them).
  return std::make_unique<webkit::WebKitBrowser>(layer_, nullptr, false, true);
}

SiteData* WebKitBrowserFactory::Sites() {
  return layer_->site_data.get();
}

void WebKitBrowserFactory::ServeAutomation(AutomationHost host) {
  if (layer_->automation) layer_->automation->Serve(std::move(host));
}

}  // namespace browser
