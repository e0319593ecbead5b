#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"

namespace browser::webkit {

namespace {

struct PictureCall {
  std::shared_ptr<WeakBrowser> link;
  std::string path;
  Browser::SaveDone done;
};

}  // namespace

void WebKitBrowser::ShowInspector(bool shown) {
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_.get());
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

void WebKitBrowser::SavePagePicture(const std::string& path, SaveDone done) {
  auto call = std::make_unique<PictureCall>(PictureCall{link_, path, std::move(done)});
  webkit_web_view_get_snapshot(view_.get(), WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable_.get(),
                               &WebKitBrowser::PictureTaken, call.release());
}

void WebKitBrowser::PictureTaken(GObject* view, GAsyncResult* result, gpointer data) {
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
  if (!call->link->browser) return;
  Guarded([&] { call->done(failure); });
}

bool WebKitBrowser::InspectorShown() const {
  return webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(view_.get())) != nullptr;
}

}  // namespace browser::webkit
