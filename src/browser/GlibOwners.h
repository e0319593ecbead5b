// Owners of what GLib hands over: a text that g_free releases, an object that g_object_unref
// releases, a time that g_date_time_unref releases, and an error from a call's out-parameter that
// g_error_free releases.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace browser {

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GText = std::unique_ptr<char, GFree>;

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename Object>
using GObjectOwner = std::unique_ptr<Object, GObjectUnref>;

struct GDateTimeUnref {
  void operator()(GDateTime* time) const { g_date_time_unref(time); }
};
using GDateTimeOwner = std::unique_ptr<GDateTime, GDateTimeUnref>;

// Pass Out() where a call wants a GError**; the error, if any, is released with the owner.
class GErrorOwner {
 public:
  GErrorOwner() = default;
  GErrorOwner(const GErrorOwner&) = delete;
  GErrorOwner& operator=(const GErrorOwner&) = delete;
  ~GErrorOwner() { Clear(); }

  GError** Out() {
    Clear();
    return &error_;
  }
  GError* get() const { return error_; }
  const GError* operator->() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }

 private:
  void Clear() {
    if (error_) g_error_free(error_);
    error_ = nullptr;
  }

  GError* error_ = nullptr;
};

}  // namespace browser
