#include "browser/UrlFixup.h"

#include "browser/AsciiText.h"
#include "browser/GlibOwners.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string_view>

namespace browser {
namespace {

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Schemes that are never a host name, even when digits follow the colon ("mailto:110").
constexpr std::array<std::string_view, 14> kKnownSchemes = {
    "about",      "blob",   "data", "file", "ftp",         "http",     "https",
    "javascript", "mailto", "ws",   "wss",  "view-source", "resource", "webkit"};

bool IsKnownScheme(std::string_view scheme) {
  return std::ranges::any_of(kKnownSchemes, [&](std::string_view known) {
    return ascii::EqualIgnoringCase(scheme, known);
  });
}

// The scheme part of "scheme:rest" by the URL grammar, or empty when there is none.
std::string_view SchemeOf(std::string_view text) {
  // The cast matters: isalpha is undefined for negative char values, which bytes of non-ASCII text
  // can be.
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return {};
  for (std::size_t i = 1; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (c == ':') return text.substr(0, i);
    // A slash before any colon ends the search, so "example.com/a:b" has no scheme.
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return {};
}

// "host:8080", "host:8080/path": what follows the colon is a port, not a scheme's part.
bool IsPortAfter(std::string_view text, std::size_t colon) {
  std::size_t end = colon + 1;
  while (end < text.size() && IsAsciiDigit(text[end])) ++end;
  // At least one digit is needed: "host:" does not count as having a port.
  if (end == colon + 1) return false;
  return end == text.size() || text[end] == '/' || text[end] == '?' || text[end] == '#';
}

std::optional<std::string> FileUrl(const std::string& path) {
  const GText uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return std::nullopt;
  return std::string(uri.get());
}

}  // namespace

std::optional<std::string> ScriptUrlCode(std::string_view address) {
  constexpr std::string_view kScheme = "javascript:";
  std::string plain(ascii::TrimControlsAndSpaces(address));
  std::erase_if(plain, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  if (!ascii::StartsWithIgnoringCase(plain, kScheme)) return std::nullopt;
  std::string code;
  for (std::size_t i = kScheme.size(); i < plain.size(); ++i) {
    // Two more characters must follow the "%"; a cut-off "%4" at the end is copied as it stands.
    const bool escape = plain[i] == '%' && i + 2 < plain.size();
    const int high = escape ? g_ascii_xdigit_value(plain[i + 1]) : -1;
    const int low = high >= 0 ? g_ascii_xdigit_value(plain[i + 2]) : -1;
    if (low >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, an "A". The result is not decoded again: "%2541" becomes
      // "%41".
      code += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      code += plain[i];
    }
  }
  return code;
}

std::optional<std::string> FixupUrl(const std::string& typed) {
  const std::string_view text = ascii::TrimWhiteSpace(typed);
  if (text.empty()) return std::nullopt;

  // Has to come before the test for one slash, which would take "//host/x" for a local path.
  if (text.starts_with("//")) return "http:" + std::string(text);
  if (text.front() == '/') {
    if (auto url = FileUrl(std::string(text))) return url;
    return std::string(text);
  }
  if (text == "~" || text.starts_with("~/")) {
    std::string path = g_get_home_dir();
    // Dropping only the tilde keeps the slash: "~/a" becomes the home folder plus "/a".
    path += text.substr(1);
    if (auto url = FileUrl(path)) return url;
    return std::string(text);
  }

  const std::string_view scheme = SchemeOf(text);
  if (!scheme.empty() && (IsKnownScheme(scheme) || !IsPortAfter(text, scheme.size()))) {
    return std::string(text);
  }
  return "http://" + std::string(text);
}

}  // namespace browser
