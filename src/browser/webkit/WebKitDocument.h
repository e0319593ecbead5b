// The document model that a WebKitBrowser hands out: objects over the layer's snapshot of the
// top-level document, which the layer's extension keeps current.
#pragma once

#include "browser/Browser.h"
#include "browser/DocumentSnapshot.h"

#include <memory>
#include <string>

namespace browser::webkit {

class WebKitBrowser;

// What the objects handed out know of their browser. The browser clears the pointer when it
// goes, so that an object kept longer fails instead of touching it.
struct WeakBrowser {
  WebKitBrowser* browser = nullptr;
};

// The browser's automation object: one for the browser's whole life.
class ApplicationDispatch final : public Dispatch {
 public:
  explicit ApplicationDispatch(std::shared_ptr<WeakBrowser> link) : link_(std::move(link)) {}
  Value Invoke(std::string_view member) override;
  // The browser it stands for, or none once that is gone.
  WebKitBrowser* Browser() const { return link_->browser; }

 private:
  std::shared_ptr<WeakBrowser> link_;
};

// What DocumentComplete passes for a frame's document: an object of its own per completion.
class FrameDispatch final : public Dispatch {
 public:
  Value Invoke(std::string_view member) override;
};

DocumentPtr MakeDocument(std::shared_ptr<const DocumentSnapshot> state,
                         std::shared_ptr<WeakBrowser> link);

}  // namespace browser::webkit
