// The layer's snapshot of one top-level document: what the document objects handed out read.
#pragma once

#include <cstdint>
#include <string>

namespace browser {

struct DocumentSnapshot {
  std::string id;  // the extension's name for the document; empty until its first report
  std::string url;
  std::string title;
  std::string body;  // markup inside the body element, while has_body
  bool is_html = true;
  bool has_body = false;
  bool is_error_page = false;  // a page standing in for a failed load; url is the failed one
  bool completed = false;      // its DocumentComplete has been raised
  std::int64_t frames = 0;
};

}  // namespace browser
