// A view's instruments: the engine's web inspector for the page, and the pictures of the whole
// page and of one element of it saved as PNG files.
#pragma once

#include "browser/Browser.h"
#include "browser/webkit/ViewParts.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace browser::webkit {

struct PictureCall;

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
  // The page's context menu was opened at the point (in the view's pixels): the element
  // under it is the one whose picture SaveElementPicture saves.
  void MenuOpenedAt(double x, double y) { menu_point_ = {x, y}; }
  // The whole element, cut out of the picture of the whole document: its box in the document,
  // times the view's scale.
  void SaveElementPicture(const std::string& path, Browser::SaveDone done);

 private:
  static void PictureTaken(GObject* view, GAsyncResult* result, gpointer call);
  static void ElementBoxAnswered(GObject* view, GAsyncResult* result, gpointer call);
  void TakePicture(std::unique_ptr<PictureCall> call);

  WebKitWebView* view_;
  GCancellable* cancellable_;
  const bool& attended_;
  bool inspector_opened_ = false;  // the inspector has been shown once
  struct Point {
    double x = 0;
    double y = 0;
  };
  Point menu_point_;
  PartLink<Instruments> link_{this};
};

}  // namespace browser::webkit
