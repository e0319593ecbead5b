// The pages that the program shows in place of a page it could not show: a failed load, a bad
// certificate, a page whose process has gone, a page whose script was stopped. One look for all
// of them; every text given is shown as text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace browser {

class StandInPage {
 public:
  // `title` is the document's title; `heading` stands at the top of the page.
  StandInPage(std::string_view title, std::string_view heading);

  StandInPage& Paragraph(std::string_view text);
  // "地址：" and the address the page stands for.
  StandInPage& Address(std::string_view url);
  // An introducing line and its items as a list.
  StandInPage& List(std::string_view intro, const std::vector<std::string>& items);
  // Named facts as a table; a fact without a value is left out.
  StandInPage& Facts(const std::vector<std::pair<std::string, std::string>>& rows);
  // A small print note (the engine's own words).
  StandInPage& Note(std::string_view text);
  // A button: a link to `href` (an address of the program's own scheme) with the element id.
  StandInPage& Button(std::string_view id, std::string_view href, std::string_view label);

  std::string Html() const;

 private:
  std::string title_;
  std::string body_;
  std::string buttons_;
};

// The text with &, <, >, " and ' written as character references.
std::string EscapeHtml(std::string_view text);

}  // namespace browser
