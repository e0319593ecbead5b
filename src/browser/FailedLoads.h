// A failed top-level load and the layer's error page that stands in for it, without the engine:
// the certificate that the engine refused, kept from its report until the failure that follows;
// the page shown and what its buttons act on; and a failure whose page waits for the end of the
// load that the engine took without an error. `Certificate` is the engine's certificate: the rule
// only keeps it and hands it back.
#pragma once

#include "browser/ErrorPage.h"
#include "browser/LoadFailure.h"

#include <optional>
#include <string>
#include <utility>

namespace browser {

template <typename Certificate>
class FailedLoads {
 public:
  // The error page for a failure, and the certificate that its "continue" would accept.
  struct Page {
    LoadFailure failure;
    std::optional<Certificate> certificate;
  };
  // What a button of the page shown asks for: its address loaded again, after the certificate
  // is accepted where there is one.
  struct Act {
    std::string url;
    std::optional<Certificate> accept;
  };

  // The engine refused the certificate of the load of `url`; the load's failure follows at once.
  void CertificateRefused(std::string url, Certificate certificate, CertificateFacts facts) {
    refused_ = Refused{std::move(url), std::move(certificate), std::move(facts)};
  }

  // The top-level load of `url` failed; a refused certificate is let go. With `shown` the
  // failure gets an error page: the page, which carries the certificate that the engine refused
  // for the same address when the failure is the certificate's.
  std::optional<Page> Failed(std::string url, FailureReason reason, std::string detail,
                             bool shown) {
    auto refused = std::exchange(refused_, std::nullopt);
    if (!shown) return std::nullopt;
    Page page{{std::move(url), reason, std::move(detail), std::nullopt}, std::nullopt};
    if (reason == FailureReason::Certificate && refused && refused->url == page.failure.url) {
      page.failure.certificate = std::move(refused->facts);
      page.certificate = std::move(refused->certificate);
    }
    return page;
  }

  // The error page for `failure` is being loaded, its buttons carrying `token`. A control
  // without a user (`attended` false) accepts no bad certificate, so its page offers none.
  // True when the page offers to go on with `certificate`.
  bool Showing(const LoadFailure& failure, std::optional<Certificate> certificate,
               std::string token, bool attended) {
    const bool offer_continue = certificate.has_value() && attended;
    if (!offer_continue) certificate.reset();
    shown_ = Shown{std::move(token), failure.url, std::move(certificate)};
    loading_ = true;
    return offer_continue;
  }

  // A top-level document committed at `url`: true when it is the error page being loaded. Any
  // other document ends the page shown, whose buttons then act on nothing.
  bool Committed(const std::string& url) {
    const bool error_page = loading_ && shown_ && shown_->url == url;
    loading_ = false;
    if (!error_page) shown_.reset();
    return error_page;
  }

  // The document committed is shown as a failed load: its error page replaces it once the load
  // has ended.
  void FailAtFinish(LoadFailure failure) { at_finish_ = std::move(failure); }
  // The top-level load ended: the failure whose page waited for it, if any.
  std::optional<LoadFailure> Finished() { return std::exchange(at_finish_, std::nullopt); }

  // A button pressed on a page with `action.token`: none for a page not shown, or for
  // "continue" on a page that offers no certificate.
  std::optional<Act> Acted(const ErrorPageAction& action) const {
    if (!shown_ || action.token != shown_->token) return std::nullopt;
    if (action.kind != ErrorPageAction::Kind::Continue) return Act{shown_->url, std::nullopt};
    if (!shown_->certificate) return std::nullopt;
    return Act{shown_->url, shown_->certificate};
  }

  // The error page has been asked for, and its document has not committed yet: the load under
  // way is the page's, no page of its own.
  bool PageLoading() const { return loading_; }

 private:
  struct Refused {
    std::string url;
    Certificate certificate;
    CertificateFacts facts;
  };
  struct Shown {
    std::string token;
    std::string url;
    std::optional<Certificate> certificate;  // to accept on "continue"
  };

  std::optional<Refused> refused_;
  std::optional<Shown> shown_;
  bool loading_ = false;
  std::optional<LoadFailure> at_finish_;
};

}  // namespace browser
