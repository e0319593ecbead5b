#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"
#include "browser/LoadErrors.h"

#include <random>
#include <utility>

namespace browser::webkit {

namespace {

// A failed load gets an error page, the layer's own where the engine would load its own: for
// every failure but these (WebKitWebView's default load-failed handler).
bool GetsErrorPage(const GError* error) {
  return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
         !g_error_matches(error, WEBKIT_POLICY_ERROR,
                          WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
         !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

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

gboolean WebKitBrowser::ViewLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                       gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  const bool shows_page = GetsErrorPage(error);
  Guarded([&] {
    const std::string url = uri ? uri : "";
    browser->ReportLoadFailed(error);
    auto refused = std::exchange(browser->refused_certificate_, std::nullopt);
    if (shows_page) {
      browser->loads_.Failed(url);
    } else {
      browser->loads_.Stopped();
    }
    if (!shows_page) return;
    LoadFailure failure{url, FailureReasonOf(error, browser->redirects_), error->message,
                        std::nullopt};
    GObjectRef<GTlsCertificate> certificate;
    if (failure.reason == FailureReason::Certificate && refused && refused->uri == url) {
      failure.certificate = CertificateFactsOf(refused->certificate.get(), refused->errors);
      certificate = std::move(refused->certificate);
    }
    browser->ShowErrorPage(std::move(failure), std::move(certificate));
  });
  return shows_page;  // the layer's error page instead of the engine's
}

gboolean WebKitBrowser::ViewLoadFailedWithTlsErrors(WebKitWebView*, gchar* uri,
                                                    GTlsCertificate* certificate,
                                                    GTlsCertificateFlags errors, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  Guarded([&] {
    // The load's failure follows at once, and shows it.
    browser->refused_certificate_ =
        RefusedCertificate{uri ? uri : "", GObjectRef<GTlsCertificate>::Share(certificate), errors};
  });
  return FALSE;
}

void WebKitBrowser::ShowErrorPage(LoadFailure failure, GObjectRef<GTlsCertificate> certificate) {
  // A control without a user accepts no bad certificate, so it offers none.
  const bool offer_continue = certificate && attended_;
  const std::string token = NewToken();
  const std::string html = ErrorPageHtml(failure, token, offer_continue);
  error_page_ = ShownErrorPage{
      token, failure.url, offer_continue ? std::move(certificate) : GObjectRef<GTlsCertificate>()};
  error_page_loading_ = true;
  webkit_web_view_load_alternate_html(view_.get(), html.c_str(), failure.url.c_str(), nullptr);
}

void WebKitBrowser::ErrorPageActed(const ErrorPageAction& action) {
  if (!error_page_ || action.token != error_page_->token) return;  // not the page shown
  const ShownErrorPage page = *error_page_;
  if (action.kind == ErrorPageAction::Kind::Continue) {
    if (!page.certificate) return;
    // For this host, this certificate, for the run: the web context holds it in memory.
    webkit_web_context_allow_tls_certificate_for_host(
        webkit_web_view_get_context(view_.get()), page.certificate.get(), HostOf(page.url).c_str());
  }
  Load(page.url);
}

std::optional<LoadFailure> WebKitBrowser::FailureOfCommitted(const std::string& uri) {
  if (uri == "about:blank" && BlockedPortOf(started_uri_)) {
    return LoadFailure{started_uri_, FailureReason::BlockedPort, "", std::nullopt};
  }
  if (attended_) return std::nullopt;
  // A certificate that the user accepted in another view of the same engine: the engine lets
  // every view of it through, but a control without a user takes none.
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags errors{};
  if (!webkit_web_view_get_tls_info(view_.get(), &certificate, &errors) || errors == 0) {
    return std::nullopt;
  }
  webkit_web_view_stop_loading(view_.get());
  LoadFailure failure{uri, FailureReason::Certificate, "", CertificateFactsOf(certificate, errors)};
  return failure;
}

}  // namespace browser::webkit
