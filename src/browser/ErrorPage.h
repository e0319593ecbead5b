// The layer's own page for a top-level load that failed: the address, the reason in plain
// words, a certificate's problems and facts, and the buttons to try again or, for a
// certificate, to go on. The buttons are links to addresses of the layer's own scheme that
// carry the page's token; the layer acts on one only when the token is the page's.
#pragma once

#include "browser/LoadFailure.h"
#include "browser/StandInPage.h"

#include <optional>
#include <string>
#include <string_view>

namespace browser {

// The page's markup. `token` is put in the buttons' addresses; `offer_continue` adds the
// button that accepts a bad certificate.
std::string ErrorPageHtml(const LoadFailure& failure, std::string_view token, bool offer_continue);

// A button of the error page that the user pressed.
struct ErrorPageAction {
  enum class Kind { Retry, Continue };
  Kind kind = Kind::Retry;
  std::string token;
};
// True for every address of the layer's own scheme, well formed or not: none of them is a
// page to load.
bool IsErrorPageAddress(std::string_view url);
// The action that an address of the scheme asks for, or none when it is not one.
std::optional<ErrorPageAction> ErrorPageActionOf(std::string_view url);

}  // namespace browser
