// A view's instruments: the engine's web inspector for the page, and the picture of the whole
// page saved as a PNG file.
#pragma once

#include "browser/Browser.h"
#include "browser/webkit/ViewParts.h"

#include <webkit2/webkit2.h>

#include <string>

namespace browser::webkit {

class Instruments {
 public:
  // `attended`: the view has a user; without one it has no inspector. `cancellable` cancels
  // the pictures still being taken when the control goes.
  Instruments(WebKitWebView* view, GCancellable* cancellable, const bool& attended);
  Instruments(const Instruments&) = delete;
  Instruments& operator=(const Instruments&) = delete;

  void ShowInspector(bool shown);
  bool InspectorShown() const;
  void SavePagePicture(const std::string& path, Browser::SaveDone done);

 private:
  static void PictureTaken(GObject* view, GAsyncResult* result, gpointer call);

  WebKitWebView* view_;
  GCancellable* cancellable_;
  const bool& attended_;
  bool inspector_opened_ = false;  // the inspector has been shown once
  PartLink<Instruments> link_{this};
};

}  // namespace browser::webkit
