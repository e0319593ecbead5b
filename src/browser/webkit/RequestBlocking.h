// The blocked requests of the layer's visible views: the patterns compiled into one content
// filter of the engine's (its store in the run's folder), which every visible view's content
// manager (each view has its own) carries while there are patterns; the windows their pages open
// follow their opener's in the engine itself. The hidden controls' views never carry it. The engine
// compiles off the main loop: loads asked for meanwhile wait until the filter holds, so that the
// patterns hold from their first request.
//
// What the engine's blockers see: every request of the page and its frames, the top document,
// HTTPS URLs whole, a redirect's target, blob: URLs and WebSocket openings; never data: URLs.
// They match the URL without its fragment. A blocked request reaches none of the view's resource
// signals: the page's extension tells of it from the engine's console message.
#pragma once

#include "browser/webkit/GObjectRef.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace browser::webkit {

// The error of a load that the content blockers stopped: a code of the engine's policy errors
// that its API does not name.
bool IsContentBlockerError(const GError* error);

class RequestBlocking {
 public:
  // `folder`: where the engine keeps the compiled rules.
  explicit RequestBlocking(const std::filesystem::path& folder);
  ~RequestBlocking();
  RequestBlocking(const RequestBlocking&) = delete;
  RequestBlocking& operator=(const RequestBlocking&) = delete;

  // The patterns for every visible view from the next request on; none lets every request
  // through, at once.
  void Set(const std::vector<std::string>& patterns);
  const std::vector<std::string>& Patterns() const { return patterns_; }

  // A visible view's content manager carries the filter from now on, until it is let go.
  void Attach(WebKitUserContentManager* manager);
  void Detach(WebKitUserContentManager* manager);

  // Runs `load` once the patterns set so far hold: now, or when their rules are compiled.
  void WhenReady(std::function<void()> load);

 private:
  struct FilterUnref {
    void operator()(WebKitUserContentFilter* filter) const {
      webkit_user_content_filter_unref(filter);
    }
  };
  using Filter = std::unique_ptr<WebKitUserContentFilter, FilterUnref>;
  struct Compile;

  static void FilterSaved(GObject* store, GAsyncResult* result, gpointer compile);
  // The filter compiled for the patterns now set, or none: every manager takes it in place of
  // the last one, and the waiting loads go.
  void Holds(Filter filter);

  GObjectRef<WebKitUserContentFilterStore> store_;
  GObjectRef<GCancellable> cancellable_;
  std::shared_ptr<RequestBlocking*> self_;  // for the compiles still out when this goes
  std::vector<std::string> patterns_;
  std::uint64_t generation_ = 0;  // counts the changes of patterns
  bool compiling_ = false;
  Filter filter_;
  std::vector<GObjectRef<WebKitUserContentManager>> managers_;
  std::vector<std::function<void()>> waiting_;
};

}  // namespace browser::webkit
