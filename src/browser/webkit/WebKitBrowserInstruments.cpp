#include "browser/webkit/WebKitBrowserInstruments.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"

#include <memory>
#include <optional>
#include <utility>

namespace browser::webkit {

namespace {

struct PictureCall {
  std::shared_ptr<Instruments* const> link;
  std::string path;
  Browser::SaveDone done;
};

}  // namespace

Instruments::Instruments(WebKitWebView* view, GCancellable* cancellable, const bool& attended)
    : view_(view), cancellable_(cancellable), attended_(attended) {}

void Instruments::ShowInspector(bool shown) {
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  if (!shown) {
    if (InspectorShown()) webkit_web_inspector_close(inspector);
    return;
  }
  if (!attended_) return;
  const bool first = !inspector_opened_;
  inspector_opened_ = true;
  webkit_web_inspector_show(inspector);
  // Docked at first; later as the user left it, docked or in a window of its own.
  if (first && !webkit_web_inspector_is_attached(inspector)) webkit_web_inspector_attach(inspector);
}

void Instruments::SavePagePicture(const std::string& path, Browser::SaveDone done) {
  auto call = std::make_unique<PictureCall>(PictureCall{link_.Get(), path, std::move(done)});
  webkit_web_view_get_snapshot(view_, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable_,
                               &Instruments::PictureTaken, call.release());
}

void Instruments::PictureTaken(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PictureCall> call(static_cast<PictureCall*>(data));
  GErrorOwner error;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, error.Out());
  std::optional<std::string> failure;
  if (!surface) {
    failure = error ? error->message : "";
  } else {
    const cairo_status_t status = cairo_surface_write_to_png(surface, call->path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) failure = cairo_status_to_string(status);
    cairo_surface_destroy(surface);
  }
  if (!*call->link) return;
  Guarded([&] { call->done(failure); });
}

bool Instruments::InspectorShown() const {
  return webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(view_)) != nullptr;
}

}  // namespace browser::webkit
