// What a view's pages are given in place of the engine's defaults: the user agent per view, the
// colour scheme through the toolkit, the languages through the web context (the engine keeps one
// list for all), and the drawing of a view that the window holds at a size of its own.
#pragma once

#include "browser/Browser.h"
#include "browser/webkit/BrowserCommons.h"
#include "browser/webkit/GObjectRef.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace browser::webkit {

class Emulation {
 public:
  // `attended`: the view has a user, and then the settings of its own (without a user it has the
  // layer's unattended ones).
  Emulation(WebKitWebView* view, BrowserCommons& layer, const bool& attended);
  ~Emulation();
  Emulation(const Emulation&) = delete;
  Emulation& operator=(const Emulation&) = delete;

  // The settings of the view while it has a user: its own once it is emulated, the layer's
  // before.
  WebKitSettings* AttendedSettings() const;
  void SetUserAgent(const std::string& user_agent);
  void SetColorScheme(Browser::ColorScheme scheme);
  void SetLanguages(const std::vector<std::string>& languages);
  void SetHeldAtSize(bool held);

 private:
  static void FirstLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  // The view's own settings, made now if need be and given to the view while it is attended;
  // `change` sets them.
  void ChangeOwnSettings(const std::function<void(WebKitSettings*)>& change);
  // Held at a size: drawn without compositing. Set once the view's first load has ended.
  void ApplyHeldAtSize();

  WebKitWebView* view_;
  BrowserCommons& layer_;
  const bool& attended_;
  // The view's own settings, made once it is emulated: the layer's are every view's.
  GObjectRef<WebKitSettings> own_settings_;
  bool held_at_size_ = false;
  bool first_load_ended_ = false;
  gulong held_load_watch_ = 0;
};

}  // namespace browser::webkit
