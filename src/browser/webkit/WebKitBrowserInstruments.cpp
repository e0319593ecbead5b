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

// The picture as a PNG file, written whole or not at all: a file there already stays as it was
// until the new one is complete. Gives the reason when it cannot be written.
std::optional<std::string> WritePng(cairo_surface_t* surface, const std::string& path) {
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      surface,
      [](void* out, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
  GErrorOwner error;
  if (!g_file_set_contents_full(path.c_str(), png.data(), static_cast<gssize>(png.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0666, error.Out())) {
    return error->message;
  }
  return std::nullopt;
}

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
    failure = WritePng(surface, call->path);
    cairo_surface_destroy(surface);
  }
  if (!*call->link) return;
  Guarded([&] { call->done(failure); });
}

bool Instruments::InspectorShown() const {
  return webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(view_)) != nullptr;
}

}  // namespace browser::webkit
