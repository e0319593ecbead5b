// A file download that a control has begun, as whoever takes it sees it.
#pragma once

#include "browser/Event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace browser {

// A download that a control has begun: a response its view cannot show (an attachment, a
// type it cannot display) or a link that asks to be saved. The control hands it on once its
// name is known; whoever takes it answers where it goes, or cancels it, and follows it. The
// file is written as it arrives, only where SaveTo says. Its signals come on the main thread,
// and each download ends once: Finished, Failed or Cancelled.
class Download {
 public:
  virtual ~Download() = default;
  Download() = default;
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // The name the server or the link suggested, made a plain file name (CleanSuggestedName).
  virtual std::string SuggestedName() const = 0;
  // The address it comes from.
  virtual std::string Url() const = 0;
  // Where the user chose to save it; a file already there is replaced (the user was asked).
  // Answered once; the download does not begin before.
  virtual void SaveTo(const std::string& path) = 0;
  // Stops it, also before SaveTo; what it wrote is removed. Cancelled follows.
  virtual void Cancel() = 0;

  // Progress(received, total): bytes written so far, and the whole size (0 when the server did
  // not tell it).
  Event<Download, void(std::uint64_t, std::uint64_t)> Progress;
  // Finished(path): the whole file is at path.
  Event<Download, void(const std::string&)> Finished;
  // Failed(reason): it ended without the file; the reason as the engine words it.
  Event<Download, void(const std::string&)> Failed;
  Event<Download, void()> Cancelled;

 protected:
  // For implementations: raises one of the download's events.
  template <typename Raised, typename... Args>
  static void Raise(const Raised& event, Args&&... args) {
    event.emit(std::forward<Args>(args)...);
  }
};
using DownloadPtr = std::shared_ptr<Download>;

}  // namespace browser
