// The error page against arbitrary addresses and engine messages, and its buttons' addresses
// against arbitrary navigations: nothing of the outside text becomes markup, and only the
// layer's own scheme is read as a button.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "browser/ErrorPage.h"
#include "browser/LoadFailure.h"

namespace {

std::size_t Markup(const std::string& html) {
  return static_cast<std::size_t>(std::count_if(html.begin(), html.end(), [](char c) {
    return c == '<' || c == '>' || c == '"' || c == '\'';
  }));
}

std::string Harmless(const std::string& text) {
  return text.empty() ? "" : "x";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string url = input.substr(0, cut);
  const std::string detail = cut == std::string::npos ? "" : input.substr(cut + 1);

  // What the outside texts give is escaped: the page has the markup of the same page made
  // of harmless texts, where each text is empty or not as before (empty rows are left out).
  for (const bool certificate : {false, true}) {
    const auto page = [&](const std::string& address, const std::string& words) {
      browser::LoadFailure failure{address, browser::FailureReason::Other, words, std::nullopt};
      if (certificate) {
        failure.certificate = browser::CertificateFacts{
            {browser::CertificateProblem::UnknownIssuer}, words, address, words, address, words};
      }
      return browser::ErrorPageHtml(failure, "t", certificate);
    };
    FUZZ_CHECK(Markup(page(url, detail)) == Markup(page(Harmless(url), Harmless(detail))));
  }
  const std::string escaped = browser::EscapeHtml(input);
  FUZZ_CHECK(Markup(escaped) == 0);

  const auto action = browser::ErrorPageActionOf(input);
  if (action) {
    FUZZ_CHECK(browser::IsErrorPageAddress(input));
    FUZZ_CHECK(!action->token.empty());
  }
  if (const auto port = browser::BlockedPortOf(input)) FUZZ_CHECK(browser::IsBlockedPort(*port));
  return 0;
}
