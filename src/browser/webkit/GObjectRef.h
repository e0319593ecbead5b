// A strong reference to a GObject, released when the holder goes. Copying takes another
// reference, so that a reference can travel inside a std::function.
#pragma once

#include <glib-object.h>

#include <utility>

namespace browser::webkit {

template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference that the caller owns (a constructor's or a _new function's).
  static GObjectRef Adopt(T* object) {
    GObjectRef ref;
    ref.object_ = object;
    return ref;
  }
  // Takes a reference of its own (sinking a floating one).
  static GObjectRef Share(T* object) {
    if (object) g_object_ref_sink(object);
    return Adopt(object);
  }
  GObjectRef(const GObjectRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectRef() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace browser::webkit
