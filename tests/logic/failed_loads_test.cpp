// The failed load and its error page for sequences of what the engine reports and the user
// presses, driven as the layer drives the rule: which page is shown and what it offers, when a
// refused certificate goes with it, which document is the page's, and what its buttons load.
#include "browser/FailedLoads.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using browser::ErrorPageAction;
using browser::FailureReason;
using browser::LoadFailure;
using Lines = std::vector<std::string>;
// The engine's certificate stands here as its name.
using Rule = browser::FailedLoads<std::string>;

// Plays the caller of the rule. Steps call the rule and write its answers into `log`, which is all
// that a case compares, so a behaviour that leaves no line there is not checked.
struct Layer {
  Rule rule;
  bool attended = true;
  // Counted from 1 in each Layer, so a case can name its tokens in advance: the first page shown
  // is t1, the second t2.
  int tokens = 0;
  Lines log;

  // Shows a page as the rule's caller would: it makes a fresh token, hands it to the rule with the
  // failure, and logs what the page tells and offers. A later press is judged by that token.
  void Show(const LoadFailure& failure, std::optional<std::string> certificate) {
    const std::string token = "t" + std::to_string(++tokens);
    // The certificate is moved away here, so the line below takes the name from the failure's own
    // facts. With `attended` false the answer is no, even when there is a certificate.
    const bool offer = rule.Showing(failure, std::move(certificate), token, attended);
    std::string line = "page " + token + " for " + failure.url;
    if (failure.certificate) line += " telling " + failure.certificate->subject;
    if (offer) line += " offering to go on";
    log.push_back(line);
  }
};

using Step = std::function<void(Layer&)>;

// Gives the certificate and its facts the same name, so that the log shows which certificate went
// with a page. Logs nothing itself.
Step Refused(const std::string& url, const std::string& certificate) {
  // Captures by value, because the step runs after this function has returned and its reference
  // parameters may be gone.
  return [=](Layer& layer) {
    browser::CertificateFacts facts;
    facts.subject = certificate;
    layer.rule.CertificateRefused(url, certificate, facts);
  };
}
// With `shown` false the failure gets no page, but it still uses up a certificate refused before
// it.
Step Fails(const std::string& url, FailureReason reason, bool shown = true) {
  return [=](Layer& layer) {
    auto page = layer.rule.Failed(url, reason, "the engine's words", shown);
    if (!page) return layer.log.push_back("no page");
    layer.Show(page->failure, page->certificate);
  };
}
Step Commits(const std::string& url) {
  return [=](Layer& layer) {
    // The rule's answer tells whether the document is the error page's own or some other one.
    layer.log.push_back(layer.rule.Committed(url) ? "error page committed" : "document committed");
  };
}
// A document that the engine took without an error, shown as failed.
Step CommitsAsFailed(const std::string& url) {
  return [=](Layer& layer) {
    // Asked first, and a yes ends the step: the error page's own document is not marked as
    // failing, or the end of its load would bring up yet another page.
    if (layer.rule.Committed(url)) return layer.log.push_back("error page committed");
    layer.rule.FailAtFinish({url, FailureReason::BlockedPort, "", std::nullopt});
    layer.log.push_back("to fail at finish");
  };
}
Step Finishes() {
  return [](Layer& layer) {
    // The rule hands the failure over once, so a second finish logs nothing. Such a page has no
    // certificate and cannot offer to go on.
    if (auto failure = layer.rule.Finished()) layer.Show(*failure, std::nullopt);
  };
}
Step Presses(ErrorPageAction::Kind kind, const std::string& token) {
  return [=](Layer& layer) {
    // Gives nothing for a token that is not the current page's, and nothing for a continue that
    // was not offered.
    const auto act = layer.rule.Acted({kind, token});
    if (!act) return layer.log.push_back("ignored");
    layer.log.push_back((act->accept ? "accept " + *act->accept + ", " : "") + "load " + act->url);
  };
}
Step Unattended() {
  // Read when a page is shown, so this step must come before the failure it is meant for.
  return [](Layer& layer) { layer.attended = false; };
}
Step Loading() {
  return [](Layer& layer) { layer.log.push_back(layer.rule.PageLoading() ? "loading" : "idle"); };
}

constexpr auto kRetry = ErrorPageAction::Kind::Retry;
constexpr auto kContinue = ErrorPageAction::Kind::Continue;
constexpr auto kCertificate = FailureReason::Certificate;
// The connection was refused; a refused certificate is kCertificate with a Refused step before it.
constexpr auto kRefused = FailureReason::ConnectionRefused;

struct Case {
  const char* name;
  std::vector<Step> steps;
  // Can be shorter than `steps`, since Refused, Unattended and a finish without a failure add no
  // line.
  Lines expected;
};

TEST(FailedLoads, PagesAndTheirButtons) {
  const std::string a = "http://a.test/";
  const std::string b = "https://b.test/";
  // In the second case, Refused keeps cert-b for address b, the certificate failure at the same
  // address takes it along, and page t1 offers to go on. Pressing continue with t1 then gives both
  // the certificate to accept and the address to load. The cases after it change one condition at
  // a time: no user, another address, no page, another reason.
  const std::vector<Case> cases = {
      {"a failure's page, loading until its document commits; retry only",
       {Fails(a, kRefused), Loading(), Commits(a), Loading(), Presses(kRetry, "t1"),
        Presses(kContinue, "t1"), Presses(kRetry, "forged")},
       {"page t1 for http://a.test/", "loading", "error page committed", "idle",
        "load http://a.test/", "ignored", "ignored"}},
      {"a refused certificate goes with its failure, and continue accepts it",
       {Refused(b, "cert-b"), Fails(b, kCertificate), Commits(b), Presses(kContinue, "t1")},
       {"page t1 for https://b.test/ telling cert-b offering to go on", "error page committed",
        "accept cert-b, load https://b.test/"}},
      {"a control without a user tells the certificate but offers no way on",
       {Unattended(), Refused(b, "cert-b"), Fails(b, kCertificate), Commits(b),
        Presses(kContinue, "t1"), Presses(kRetry, "t1")},
       {"page t1 for https://b.test/ telling cert-b", "error page committed", "ignored",
        "load https://b.test/"}},
      {"a certificate refused for another address is not this failure's",
       {Refused("https://other.test/", "cert-o"), Fails(b, kCertificate)},
       {"page t1 for https://b.test/"}},
      {"a failure without a page lets the refused certificate go",
       {Refused(b, "cert-b"), Fails(b, kCertificate, false), Fails(b, kCertificate)},
       {"no page", "page t1 for https://b.test/"}},
      {"a failure of another kind lets it go too",
       {Refused(b, "cert-b"), Fails(b, FailureReason::TimedOut), Fails(b, kCertificate)},
       {"page t1 for https://b.test/", "page t2 for https://b.test/"}},
      {"another document before the page's ends the page",
       {Fails(a, kRefused), Commits("http://c.test/"), Loading(), Presses(kRetry, "t1")},
       {"page t1 for http://a.test/", "document committed", "idle", "ignored"}},
      {"the next document, even at the page's address, ends it",
       {Fails(a, kRefused), Commits(a), Commits(a), Presses(kRetry, "t1")},
       {"page t1 for http://a.test/", "error page committed", "document committed", "ignored"}},
      {"a second failure's page replaces the first",
       {Fails(a, kRefused), Fails(b, kRefused), Commits(b), Presses(kRetry, "t1"),
        Presses(kRetry, "t2")},
       {"page t1 for http://a.test/", "page t2 for https://b.test/", "error page committed",
        "ignored", "load https://b.test/"}},
      {"a page the engine took is replaced once its load ends, once",
       {CommitsAsFailed("http://a.test:25/"), Finishes(), Finishes(), Commits("http://a.test:25/"),
        Presses(kRetry, "t1")},
       {"to fail at finish", "page t1 for http://a.test:25/", "error page committed",
        "load http://a.test:25/"}},
      {"the error page's own document is never shown as failed",
       {Fails(a, kRefused), CommitsAsFailed(a), Finishes()},
       {"page t1 for http://a.test/", "error page committed"}},
  };
  for (const auto& test : cases) {
    // A new layer for each case: tokens start again at t1, and no page or refused certificate is
    // left from the case before.
    Layer layer;
    for (const auto& step : test.steps) step(layer);
    EXPECT_EQ(layer.log, test.expected) << test.name;
  }
}

}  // namespace
