// The one guard that every handler called from a C callback runs under.
#pragma once

#include <glibmm/exceptionhandler.h>

#include <utility>

namespace browser {

// Runs `fn`; an exception it throws goes to the application's error handlers (those added with
// Glib::add_exception_handler) and stops there, so that none crosses a C callback.
template <typename Fn>
void Guarded(Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
  } catch (...) {
    Glib::exception_handlers_invoke();
  }
}

}  // namespace browser
