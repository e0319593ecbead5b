// The one watcher of a view's page: it follows every request of the page and its frames from its
// start to its end, one record each, and tells the report (which counts them) and the network log
// (which keeps each exchange) what that record says; and it reads the page's timing for both, one
// run of its script for the reads asked together. One connection per engine signal, however many
// parts read what it gives.
#pragma once

#include "browser/NetworkLogPages.h"
#include "browser/ReportRecorder.h"
#include "browser/webkit/GObjectRef.h"
#include "browser/webkit/WebKitDocument.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace browser::webkit {

class NetworkLogKeeper;
class ReportKeeper;

// What a run of the timing script gave, for each part that asked.
struct TimingAnswer {
  std::optional<TimingRead> report;  // none where the page gave nothing
  std::optional<LogTiming> log;
};

class PageResources {
 public:
  using TimingDone = std::function<void(const TimingAnswer&)>;

  // `link` says whether the view's browser is still there when the engine's answers come;
  // `cancellable` cancels the reads still out when it goes.
  PageResources(WebKitWebView* view, GCancellable* cancellable, std::shared_ptr<WeakBrowser> link);
  ~PageResources();
  PageResources(const PageResources&) = delete;
  PageResources& operator=(const PageResources&) = delete;

  // Who reads the records: either none where the control keeps no report or no log; neither,
  // and nothing is watched.
  void Watch(ReportKeeper* report, NetworkLogKeeper* log);

  // Reads the page's timing in the document shown: the report's part, the log's, or both.
  // `done` follows while the browser is there.
  void ReadTiming(bool report, bool log, TimingDone done);
  // The reads asked for while `steps` runs are made in one run of the script, after them.
  void Together(const std::function<void()>& steps);

 private:
  struct Record;
  // The reads that one run of the timing script answers.
  struct Reads {
    std::shared_ptr<WeakBrowser> link;
    bool report = false;
    bool log = false;
    std::vector<TimingDone> done;
  };
  static void ViewResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                      WebKitURIRequest* request, gpointer self);
  static void ResourceSentRequest(WebKitWebResource* resource, WebKitURIRequest* request,
                                  WebKitURIResponse* redirect, gpointer record);
  static void ResourceResponded(WebKitWebResource* resource, GParamSpec* property, gpointer record);
  static void ResourceFailed(WebKitWebResource* resource, GError* error, gpointer record);
  static void ResourceFinished(WebKitWebResource* resource, gpointer record);
  static void TimingAnswered(GObject* view, GAsyncResult* result, gpointer reads);
  void Started(WebKitWebResource* resource, WebKitURIRequest* request);
  void Finished(WebKitWebResource* resource, Record& record);
  void Run(std::unique_ptr<Reads> reads);

  WebKitWebView* view_;
  GCancellable* cancellable_;
  std::shared_ptr<WeakBrowser> link_;
  ReportKeeper* report_ = nullptr;
  NetworkLogKeeper* log_ = nullptr;
  gulong load_started_ = 0;
  std::unique_ptr<Reads> together_;  // while Together runs
};

}  // namespace browser::webkit
