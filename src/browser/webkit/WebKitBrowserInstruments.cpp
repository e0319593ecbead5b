/*
 * Shows and closes the web inspector of a view and saves pictures of its document as PNG files. A
 * picture request travels through the engine's callbacks as one heap-allocated call. A request for
 * an element first asks the page by script for the element's box and then joins the path of the
 * whole page: snapshot, cut if there is a box, write, report. The callbacks are static and reach
 * the object through the shared link, which reads null once the object has gone, so they test it
 * before using the object.
 */
#include "browser/webkit/WebKitBrowserInstruments.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace browser::webkit {

namespace {}  // namespace

// Owned by a unique_ptr, released into the callback's data pointer at each asynchronous call and
// taken back on the callback's first line, so that every early return there frees it.
struct PictureCall {
  std::shared_ptr<Instruments* const> link;
  std::string path;
  Browser::SaveDone done;
  // The part of the document to keep, in CSS pixels; none for the whole.
  std::optional<cairo_rectangle_t> box = {};
};

namespace {

// The box in the document of the element at the point of the view, in the layer's world.
constexpr const char* kElementBoxScript = R"((() => {
  const element = document.elementFromPoint(%f, %f);
  if (!element) return null;
  const box = element.getBoundingClientRect();
  return [box.left + scrollX, box.top + scrollY, box.width, box.height];
})())";

// The box's part of the picture, at `scale` device pixels a CSS pixel, within the picture.
cairo_surface_t* Cut(cairo_surface_t* whole, const cairo_rectangle_t& box, int scale) {
  const int width = cairo_image_surface_get_width(whole);
  const int height = cairo_image_surface_get_height(whole);
  // The edges are rounded, not the width. At scale 2 a box with x 10.3 and width 20.4 gives left
  // 21 (20.6) and right 61 (61.4), 40 pixels; in a picture 50 pixels wide, right stops at 50 and
  // 29 remain.
  const int left = std::clamp(static_cast<int>(std::lround(box.x * scale)), 0, width);
  const int top = std::clamp(static_cast<int>(std::lround(box.y * scale)), 0, height);
  const int right =
      std::clamp(static_cast<int>(std::lround((box.x + box.width) * scale)), left, width);
  const int bottom =
      std::clamp(static_cast<int>(std::lround((box.y + box.height) * scale)), top, height);
  // At least one pixel each way: an empty box, or one wholly outside the picture, still gives a
  // surface that can be written.
  cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(right - left, 1),
                                                     std::max(bottom - top, 1));
  cairo_t* cr = cairo_create(part);
  // The negative offset brings the box's top left corner to the origin of the part.
  cairo_set_source_surface(cr, whole, -left, -top);
  cairo_paint(cr);
  cairo_destroy(cr);
  return part;
}

// The picture as a PNG file, written whole or not at all: a file there already stays as it was
// until the new one is complete. Gives the reason when it cannot be written.
std::optional<std::string> WritePng(cairo_surface_t* surface, const std::string& path) {
  // Encoded in memory first, so a failed encoding never touches the file.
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
    // Closing does not depend on `attended_`; only showing does.
    if (InspectorShown()) webkit_web_inspector_close(inspector);
    return;
  }
  if (!attended_) return;
  // Read before the flag is set. Nothing here clears the flag, so only the first showing docks the
  // inspector.
  const bool first = !inspector_opened_;
  inspector_opened_ = true;
  webkit_web_inspector_show(inspector);
  // Docked at first; later as the user left it, docked or in a window of its own.
  if (first && !webkit_web_inspector_is_attached(inspector)) webkit_web_inspector_attach(inspector);
}

void Instruments::SavePagePicture(const std::string& path, Browser::SaveDone done) {
  TakePicture(std::make_unique<PictureCall>(PictureCall{link_.Get(), path, std::move(done)}));
}

void Instruments::SaveElementPicture(const std::string& path, Browser::SaveDone done) {
  auto call = std::make_unique<PictureCall>(PictureCall{link_.Get(), path, std::move(done)});
  const GText script(g_strdup_printf(kElementBoxScript, menu_point_.x, menu_point_.y));
  webkit_web_view_evaluate_javascript(view_, script.get(), -1, kWorld, nullptr, cancellable_,
                                      &Instruments::ElementBoxAnswered, call.release());
}

void Instruments::ElementBoxAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PictureCall> call(static_cast<PictureCall*>(data));
  GErrorOwner error;
  const auto value = GObjectRef<JSCValue>::Adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.Out()));
  Instruments* instruments = *call->link;
  if (!instruments) return;
  // The script answers null when no element is at the point, which is no array; a script that
  // failed leaves `error` set, and its message is reported instead.
  if (!value || !jsc_value_is_array(value.get())) {
    Guarded([&] { call->done(error ? error->message : std::string("指针下没有元素")); });
    return;
  }
  double sides[4] = {};
  for (guint i = 0; i < 4; ++i) {
    const auto side =
        GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property_at_index(value.get(), i));
    sides[i] = side ? jsc_value_to_double(side.get()) : 0;
  }
  call->box = cairo_rectangle_t{sides[0], sides[1], sides[2], sides[3]};
  instruments->TakePicture(std::move(call));
}

void Instruments::TakePicture(std::unique_ptr<PictureCall> call) {
  // The full document is taken because the element's box includes the scroll offset: an element 50
  // pixels below the view's top on a page scrolled by 300 has y 350 in both.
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
    // Set even when there is no message, since an unset optional means success to `done`.
    failure = error ? error->message : "";
  } else {
    if (call->box && *call->link) {
      cairo_surface_t* part =
          Cut(surface, *call->box, gtk_widget_get_scale_factor(GTK_WIDGET(view)));
      cairo_surface_destroy(surface);
      // The part takes the whole picture's place, so the one destroy below frees whichever is
      // left.
      surface = part;
    }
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
