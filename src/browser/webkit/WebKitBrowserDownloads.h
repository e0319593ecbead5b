// A view's file downloads: responses that the view does not show, made downloads, and links that
// ask to be saved, each offered to the user in the program's box.
#pragma once

#include "browser/DeliveryQueue.h"
#include "browser/FileDownload.h"
#include "browser/HostPrompts.h"
#include "browser/webkit/BrowserCommons.h"
#include "browser/webkit/ViewParts.h"

#include <webkit2/webkit2.h>

#include <functional>

namespace browser::webkit {

class Downloads {
 public:
  // `boxes`: the layer's, in which a download is offered on `queue`'s turn. `attended`: the
  // view has a user; without one nothing is downloaded. `unloaded_started`: a download that no
  // load of the view began has started (a link that asks to be saved).
  Downloads(WebKitWebView* view, const Prompts& boxes, DeliveryQueue& queue, const bool& attended,
            std::function<void()> unloaded_started);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // The web context's download-started, for every download of the layer's views: responses
  // turned into downloads and links that ask to be saved alike. `layer` is the layer's weak
  // commons.
  static void ContextDownloadStarted(WebKitWebContext* context, WebKitDownload* download,
                                     gpointer layer);
  // Shows the response, or makes it a download: an attachment, or a type the view cannot show.
  void DecideResponse(WebKitResponsePolicyDecision* decision);

 private:
  void Started(WebKitDownload* download);
  void Offer(const DownloadPtr& download);

  WebKitWebView* view_;
  const Prompts& boxes_;
  DeliveryQueue& queue_;
  const bool& attended_;
  std::function<void()> unloaded_started_;
  int response_downloads_ = 0;  // responses made downloads whose download has not started yet
  PartLink<Downloads> link_{this};
};

}  // namespace browser::webkit
