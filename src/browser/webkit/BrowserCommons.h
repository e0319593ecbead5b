// What every view of one factory shares: the engine's context and settings, the program's
// boxes, and what the layer was made to keep.
#pragma once

#include "browser/ConsoleLog.h"
#include "browser/HarFile.h"
#include "browser/HostPrompts.h"
#include "browser/RunFolder.h"
#include "browser/webkit/AutomationSessions.h"
#include "browser/webkit/GObjectRef.h"
#include "browser/webkit/NetworkLink.h"
#include "browser/webkit/PopupWindows.h"
#include "browser/webkit/RequestBlocking.h"
#include "browser/webkit/WebKitSiteData.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser::webkit {

// What every browser of one factory shares.
struct BrowserCommons {
  std::string home_page;
  // Where the context keeps what pages store, for this run; it outlives the context.
  std::unique_ptr<RunFolder> run_folder;
  GObjectRef<WebKitWebContext> context;  // loads the layer's extension into its web processes
  // The hidden controls' own, without the time zone given to `context`; none when none was.
  GObjectRef<WebKitWebContext> plain_context;
  GObjectRef<WebKitSettings> settings;
  GObjectRef<WebKitSettings> unattended_settings;  // the same, without the web inspector
  std::string error_script;
  bool load_reports = true;  // the controls keep Report()
  bool network_logs = true;  // the controls keep a network log
  bool console_logs = true;  // the controls keep a console log
  // The run's console file, which the visible controls write; none without one.
  std::shared_ptr<ConsoleFile> console_file;
  HarMaker har_maker;
  std::optional<std::filesystem::path> network_log_folder;
  Prompts prompts;
  // The requests the visible views' pages may not make; made before the first view.
  std::shared_ptr<RequestBlocking> blocking;
  std::shared_ptr<PopupWindows> popups = std::make_shared<PopupWindows>();
  // The cookies and site storage of `context`, which the visible controls use.
  std::unique_ptr<WebKitSiteData> site_data;
  // The visible controls' network: one set of conditions for all of them.
  std::unique_ptr<NetworkLink> network;
  // The context's WebDriver sessions, when it may be driven; goes before the context.
  std::unique_ptr<AutomationSessions> automation;
  // The toolkit's dark-theme preference as the desktop gave it, read before the first colour
  // scheme is set.
  std::optional<bool> desktop_prefers_dark;
};

// The settings that the layer's views start with; `inspector`: with the web inspector.
WebKitSettings* NewLayerSettings(bool inspector);
// The pages' languages, first choice first. The engine holds one list for all its contexts.
void SetPreferredLanguages(WebKitWebContext* context, const std::vector<std::string>& languages);

}  // namespace browser::webkit
