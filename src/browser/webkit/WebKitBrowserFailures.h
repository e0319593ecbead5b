// A view's failed top-level loads and the layer's own error page that stands in for each: the
// engine's refused certificate, the page loaded in place of the engine's, its buttons, and the
// pages that the engine took without an error but that are shown as failed. The rule is
// FailedLoads; this part holds the engine's objects and drives it.
#pragma once

#include "browser/ErrorPage.h"
#include "browser/FailedLoads.h"
#include "browser/LoadFailure.h"
#include "browser/webkit/GObjectRef.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace browser::webkit {

class Failures {
 public:
  // `attended`: the view has a user, who may accept a bad certificate. `load`: loads an address
  // again for the page's buttons, as the control's own load does. `offline`: whether the view's
  // network is down, which is then the reason of every failure.
  Failures(WebKitWebView* view, const bool& attended, std::function<void(const std::string&)> load,
           std::function<bool()> offline);
  ~Failures();
  Failures(const Failures&) = delete;
  Failures& operator=(const Failures&) = delete;

  // A failed load gets an error page, the layer's own where the engine would load its own: for
  // every failure but a cancelled or an interrupted one (the view's default load-failed handler).
  static bool GetsErrorPage(const GError* error);
  // The top-level load of `url` failed after `redirects` redirects: its error page is loaded
  // where it gets one.
  void LoadFailed(const std::string& url, const GError* error, int redirects);
  // A top-level document committed at `uri` in the load that started at `started_uri`. The
  // address of a failed load when the document is shown as one (a blocked port's blank page, a
  // bad certificate in a view without a user): its error page follows at the load's end.
  std::optional<std::string> Committed(const std::string& uri, const std::string& started_uri);
  // The top-level load ended.
  void LoadFinished();
  // A button of an error page was pressed.
  void Acted(const ErrorPageAction& action);
  // The load under way is the error page's, standing in for the failed one: no page of its own.
  bool ErrorPageLoading() const { return pages_.PageLoading(); }

 private:
  static gboolean ViewLoadFailedWithTlsErrors(WebKitWebView* view, gchar* uri,
                                              GTlsCertificate* certificate,
                                              GTlsCertificateFlags errors, gpointer self);
  // Loads the error page for the failure, standing in for the document that failed.
  void ShowErrorPage(const LoadFailure& failure, std::optional<GObjectRef<GTlsCertificate>> held);
  std::optional<LoadFailure> FailureOfCommitted(const std::string& uri,
                                                const std::string& started_uri);

  WebKitWebView* view_;
  const bool& attended_;
  std::function<void(const std::string&)> load_;
  std::function<bool()> offline_;
  FailedLoads<GObjectRef<GTlsCertificate>> pages_;
};

}  // namespace browser::webkit
