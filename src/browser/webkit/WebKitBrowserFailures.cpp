#include "browser/webkit/WebKitBrowserFailures.h"

#include "browser/Guard.h"
#include "browser/LoadErrors.h"
#include "browser/webkit/RequestBlocking.h"

#include <random>
#include <utility>

namespace browser::webkit {

namespace {

// What the error page's buttons carry: a page that is not the error page cannot know it.
std::string NewToken() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    const unsigned bits = random();
    for (int nibble = 0; nibble < 4; ++nibble) token += kHex[(bits >> (4 * nibble)) & 0xf];
  }
  return token;
}

std::string HostOf(const std::string& url) {
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  const char* host = g_uri_get_host(parsed);
  std::string text = host ? host : "";
  g_uri_unref(parsed);
  return text;
}

}  // namespace

Failures::Failures(WebKitWebView* view, const bool& attended,
                   std::function<void(const std::string&)> load, std::function<bool()> offline)
    : view_(view), attended_(attended), load_(std::move(load)), offline_(std::move(offline)) {
  g_signal_connect(view_, "load-failed-with-tls-errors",
                   G_CALLBACK(&Failures::ViewLoadFailedWithTlsErrors), this);
}

Failures::~Failures() {
  g_signal_handlers_disconnect_by_data(view_, this);
}

bool Failures::GetsErrorPage(const GError* error) {
  return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
         !g_error_matches(error, WEBKIT_POLICY_ERROR,
                          WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
         !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

gboolean Failures::ViewLoadFailedWithTlsErrors(WebKitWebView*, gchar* uri,
                                               GTlsCertificate* certificate,
                                               GTlsCertificateFlags errors, gpointer self) {
  auto* failures = static_cast<Failures*>(self);
  Guarded([&] {
    // The load's failure follows at once, and shows it.
    failures->pages_.CertificateRefused(uri ? uri : "",
                                        GObjectRef<GTlsCertificate>::Share(certificate),
                                        CertificateFactsOf(certificate, errors));
  });
  return FALSE;
}

void Failures::LoadFailed(const std::string& url, const GError* error, int redirects) {
  // A blocked request never left; offline, the engine's error is only how the program's proxy
  // refused it.
  const FailureReason reason = IsContentBlockerError(error) ? FailureReason::Blocked
                               : offline_()                 ? FailureReason::Offline
                                                            : FailureReasonOf(error, redirects);
  auto page =
      pages_.Failed(url, reason, error->message ? error->message : "", GetsErrorPage(error));
  if (page) ShowErrorPage(page->failure, std::move(page->certificate));
}

void Failures::ShowErrorPage(const LoadFailure& failure,
                             std::optional<GObjectRef<GTlsCertificate>> held) {
  const std::string token = NewToken();
  const bool offer_continue = pages_.Showing(failure, std::move(held), token, attended_);
  const std::string html = ErrorPageHtml(failure, token, offer_continue);
  webkit_web_view_load_alternate_html(view_, html.c_str(), failure.url.c_str(), nullptr);
}

void Failures::Acted(const ErrorPageAction& action) {
  const auto act = pages_.Acted(action);
  if (!act) return;  // not the page shown
  if (act->accept) {
    // For this host, this certificate, for the run: the web context holds it in memory.
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view_),
                                                      act->accept->get(), HostOf(act->url).c_str());
  }
  load_(act->url);
}

std::optional<std::string> Failures::Committed(const std::string& uri,
                                               const std::string& started_uri) {
  if (pages_.Committed(uri)) return std::nullopt;
  auto failure = FailureOfCommitted(uri, started_uri);
  if (!failure) return std::nullopt;
  std::string url = failure->url;
  pages_.FailAtFinish(std::move(*failure));
  return url;
}

void Failures::LoadFinished() {
  if (auto failure = pages_.Finished()) ShowErrorPage(*failure, std::nullopt);
}

std::optional<LoadFailure> Failures::FailureOfCommitted(const std::string& uri,
                                                        const std::string& started_uri) {
  if (uri == "about:blank" && BlockedPortOf(started_uri)) {
    return LoadFailure{started_uri, FailureReason::BlockedPort, "", std::nullopt};
  }
  if (attended_) return std::nullopt;
  // A certificate that the user accepted in another view of the same engine: the engine lets
  // every view of it through, but a control without a user takes none.
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags errors{};
  if (!webkit_web_view_get_tls_info(view_, &certificate, &errors) || errors == 0) {
    return std::nullopt;
  }
  webkit_web_view_stop_loading(view_);
  LoadFailure failure{uri, FailureReason::Certificate, "", CertificateFactsOf(certificate, errors)};
  return failure;
}

}  // namespace browser::webkit
