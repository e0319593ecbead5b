// A signal that its holders connect to and only its owner raises: the control's events, a
// download's progress. Handlers connect with connect(); emitting is the owner's alone.
#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <utility>

namespace browser {

template <typename Owner, typename Signature>
class Event;

template <typename Owner, typename Result, typename... Args>
class Event<Owner, Result(Args...)> {
 public:
  template <typename Slot>
  sigc::connection connect(Slot&& slot) {
    return signal_.connect(std::forward<Slot>(slot));
  }

 private:
  friend Owner;
  // Emits through a copy of the signal, which shares its handler list: a handler that destroys
  // the owner then leaves the list to the copy, which disconnects it cleanly afterwards (sigc++
  // does not free the handlers' connection records of a signal destroyed during its own
  // emission).
  template <typename... Given>
  void emit(Given&&... given) const {
    sigc::signal<Result(Args...)> shared = signal_;
    shared.emit(std::forward<Given>(given)...);
  }

  sigc::signal<Result(Args...)> signal_;
};

}  // namespace browser
