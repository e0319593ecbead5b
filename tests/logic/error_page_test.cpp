// The error page's words and buttons, the ports the engine refuses, and what the engine's
// errors and certificates mean for the page.
#include "browser/ErrorPage.h"
#include "browser/LoadErrors.h"
#include "browser/LoadFailure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using browser::CertificateProblem;
using browser::ErrorPageAction;
using browser::FailureReason;

// The address, the engine's words and the certificate's subject and issuer each carry markup
// characters, so a field that reaches the page without escaping is found by its own check.
TEST(ErrorPage, ShowsPageSuppliedTextAsText) {
  browser::LoadFailure failure{
      "http://h/<b>&\"'", FailureReason::Certificate, "<i>engine</i>",
      browser::CertificateFacts{
          {CertificateProblem::Expired}, "CN=<script>", "O=a&b", "", "", "AB:CD"}};
  const std::string html = browser::ErrorPageHtml(failure, "t0k", true);
  EXPECT_NE(html.find("http://h/&lt;b&gt;&amp;&quot;&#39;"), std::string::npos);
  EXPECT_NE(html.find("&lt;i&gt;engine&lt;/i&gt;"), std::string::npos);
  EXPECT_NE(html.find("CN=&lt;script&gt;"), std::string::npos);
  EXPECT_NE(html.find("O=a&amp;b"), std::string::npos);
  // These searches cover the page's own markup too, so they hold only while the page itself uses
  // no script or bold element.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // Unknown dates are left out, not shown empty.
  EXPECT_EQ(html.find("生效时间"), std::string::npos);
  // The token handed in comes back in both button addresses, which is how a press can later be
  // matched to the page it was made on.
  EXPECT_NE(html.find("href=\"keshie-error:retry?t=t0k\""), std::string::npos);
  EXPECT_NE(html.find("href=\"keshie-error:continue?t=t0k\""), std::string::npos);
  // The word must be missing from the whole page, not just from the link, so no other text or
  // style of the page may contain it.
  EXPECT_EQ(browser::ErrorPageHtml(failure, "t0k", false).find("continue"), std::string::npos);
}

TEST(ErrorPage, ButtonAddressesAreReadBack) {
  struct Case {
    const char* url;
    // Apart from `kind`, because an address can be of the scheme and still ask for nothing, as
    // with the unknown word "delete" or an empty token. The scheme is matched in either case of
    // letters.
    bool of_the_scheme;
    std::optional<ErrorPageAction::Kind> kind;
    // Compared only in the rows that give an action; the others leave it empty.
    const char* token;
  };
  const Case cases[] = {
      {"keshie-error:retry?t=abc", true, ErrorPageAction::Kind::Retry, "abc"},
      {"KESHIE-ERROR:continue?t=abc", true, ErrorPageAction::Kind::Continue, "abc"},
      {"keshie-error:continue?t=", true, std::nullopt, ""},
      {"keshie-error:delete?t=abc", true, std::nullopt, ""},
      {"keshie-error:", true, std::nullopt, ""},
      {"http://keshie-error:retry?t=abc", false, std::nullopt, ""},
      {"", false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(browser::IsErrorPageAddress(c.url), c.of_the_scheme) << c.url;
    const auto action = browser::ErrorPageActionOf(c.url);
    // An assertion that ends the test, since the lines below read both optionals and may do so
    // only when the two agree.
    ASSERT_EQ(action.has_value(), c.kind.has_value()) << c.url;
    if (!action) continue;
    EXPECT_EQ(action->kind, *c.kind) << c.url;
    EXPECT_EQ(action->token, c.token) << c.url;
  }
}

TEST(LoadFailure, BlockedPortsAreThoseOfOtherProtocolsOverHttpOnly) {
  struct Case {
    const char* url;
    // The answer is the port itself, or nullopt when the load may go on. Port 21 under ftp gives
    // nullopt because the scheme is neither http nor https.
    std::optional<int> blocked;
  };
  const Case cases[] = {
      {"http://127.0.0.1:25/", 25},
      {"https://h:6667/x", 6667},
      {"HTTP://h:1/", 1},
      {"http://h:10080", 10080},
      {"http://h/", std::nullopt},
      {"http://h:8080/", std::nullopt},
      {"http://h:80/", std::nullopt},
      {"ftp://h:21/", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(browser::BlockedPortOf(c.url), c.blocked) << c.url;
}

// GLib numbers its error codes separately in each domain: G_IO_ERROR_FAILED and
// G_RESOLVER_ERROR_NOT_FOUND are both 0, yet the first means Other and the second HostNotFound.
// The reason therefore has to come from domain and code together.
TEST(LoadErrors, EngineErrorsGiveTheirReasons) {
  struct Case {
    GQuark domain;
    int code;
    // Two rows differ in this count alone: 20 gives TooManyRedirects and 19 gives Other.
    int redirects;
    FailureReason reason;
  };
  const Case cases[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, 0, FailureReason::ConnectionRefused},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, 0, FailureReason::HostNotFound},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, 0, FailureReason::HostNotFound},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, 0, FailureReason::TimedOut},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, 0, FailureReason::Certificate},
      {g_quark_from_static_string(""), 0, 20, FailureReason::TooManyRedirects},
      {g_quark_from_static_string(""), 0, 19, FailureReason::Other},
      // A refusal after redirects is still a refusal.
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, 20, FailureReason::ConnectionRefused},
      {G_IO_ERROR, G_IO_ERROR_FAILED, 0, FailureReason::Other},
  };
  for (const Case& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "x");
    // A check that lets the test go on, so that the error is freed below even after a mismatch.
    EXPECT_EQ(browser::webkit::FailureReasonOf(error, c.redirects), c.reason)
        << g_quark_to_string(c.domain) << " " << c.code << " after " << c.redirects;
    g_error_free(error);
  }
}

TEST(LoadErrors, CertificateFactsAreReadFromTheCertificate) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(
      KESHIE_SOURCE_DIR "/tests/fixtures/tls/test-server.crt", &error);
  // The message is read only when the assertion fails, which is when GLib has filled in `error`;
  // after a success it is still null.
  ASSERT_TRUE(certificate) << error->message;
  // The flags are given by hand instead of coming from a verification, so the result does not
  // depend on today's date or on the authorities installed. The cast is needed because joining two
  // enumerators with | gives an integer in C++.
  const auto facts = browser::webkit::CertificateFactsOf(
      certificate,
      static_cast<GTlsCertificateFlags>(G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_EXPIRED));
  // Released before the facts are checked, so these must hold their own copies of the
  // certificate's texts.
  g_object_unref(certificate);
  // The order counts as well: the unknown issuer comes before the expiry.
  EXPECT_EQ(facts.problems, (std::vector<CertificateProblem>{CertificateProblem::UnknownIssuer,
                                                             CertificateProblem::Expired}));
  EXPECT_NE(facts.subject.find("CN=localhost"), std::string::npos) << facts.subject;
  // The fixture is its own issuer.
  EXPECT_EQ(facts.issuer, facts.subject);
  EXPECT_EQ(facts.valid_until.substr(0, 10), "2126-11-23");
  // Bound to the fixture, like the expiry above: a certificate made anew has another digest even
  // under the same name, and both expectations must then change with it.
  EXPECT_EQ(facts.sha256,
            "3E:06:22:68:4C:67:D6:9E:8C:4D:81:3C:7F:74:81:CD:5D:5E:BD:DA:77:6C:BB:A2:BA:A5:16:"
            "0D:24:61:08:33");
  // Flags the engine gives without a named problem still say that the certificate failed.
  EXPECT_EQ(browser::webkit::CertificateFactsOf(nullptr, G_TLS_CERTIFICATE_NO_FLAGS).problems,
            std::vector<CertificateProblem>{CertificateProblem::Other});
}

}  // namespace
