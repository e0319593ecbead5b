/*
 * Builds a complete HTML page as one string from the texts its callers hand over. The constructor
 * and the chained calls append finished fragments to body_ in call order, while links gather in
 * buttons_; Html() sets both into a fixed frame with kStyle. Each given string passes through
 * EscapeHtml once, on its way into a member, so the members already hold markup and are joined as
 * they are.
 */
#include "browser/StandInPage.h"

namespace browser {
namespace {

// Goes into the style element unescaped, so it must not contain that element's closing tag.
constexpr const char* kStyle =
    "body{font:14px sans-serif;color:#222;background:#f3f3f3;margin:0;padding:40px 24px}"
    "main{max-width:680px;margin:0 auto;background:#fff;border:1px solid #c8c8c8;"
    "border-radius:4px;padding:20px 28px}"
    "h1{font-size:20px;font-weight:normal;margin:0 0 12px}"
    "p{margin:8px 0;line-height:1.5}"
    ".url{font-family:monospace;word-break:break-all;background:#f6f6f6;padding:2px 4px}"
    ".detail{color:#666;font-size:12px}"
    "table{border-collapse:collapse;margin:8px 0;font-size:13px}"
    "th{text-align:left;font-weight:normal;color:#555;padding:2px 12px 2px 0;vertical-align:top;"
    "white-space:nowrap}"
    "td{word-break:break-all;padding:2px 0}"
    "ul{margin:4px 0;padding-left:22px}"
    ".buttons{margin-top:18px}"
    ".buttons a{display:inline-block;margin-right:8px;padding:5px 16px;border:1px solid #8a8a8a;"
    "border-radius:3px;background:#eee;color:#000;text-decoration:none}"
    ".buttons a:hover{background:#e2e2e2}";

}  // namespace

// Serves element text and double-quoted attribute values alike, hence the quotes. A single pass
// keeps the added ampersands from being escaped again, but a second call on the result would
// escape them. Bytes of multi-byte UTF-8 characters match no case and pass through.
std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

StandInPage::StandInPage(std::string_view title, std::string_view heading)
    : title_(EscapeHtml(title)) {
  body_ = "<h1>" + EscapeHtml(heading) + "</h1>";
}

// On a temporary page the returned reference ends with the full expression, so Html() belongs in
// the same chain.
StandInPage& StandInPage::Paragraph(std::string_view text) {
  body_ += "<p>" + EscapeHtml(text) + "</p>";
  return *this;
}

StandInPage& StandInPage::Address(std::string_view url) {
  body_ += "<p>地址：<span class=\"url\">" + EscapeHtml(url) + "</span></p>";
  return *this;
}

StandInPage& StandInPage::List(std::string_view intro, const std::vector<std::string>& items) {
  body_ += "<p>" + EscapeHtml(intro) + "</p><ul>";
  for (const auto& item : items) body_ += "<li>" + EscapeHtml(item) + "</li>";
  body_ += "</ul>";
  return *this;
}

StandInPage& StandInPage::Facts(const std::vector<std::pair<std::string, std::string>>& rows) {
  body_ += "<table>";
  for (const auto& [name, value] : rows) {
    if (value.empty()) continue;
    body_ += "<tr><th>" + EscapeHtml(name) + "</th><td>" + EscapeHtml(value) + "</td></tr>";
  }
  body_ += "</table>";
  return *this;
}

StandInPage& StandInPage::Note(std::string_view text) {
  body_ += "<p class=\"detail\">" + EscapeHtml(text) + "</p>";
  return *this;
}

StandInPage& StandInPage::Button(std::string_view id, std::string_view href,
                                 std::string_view label) {
  // Kept apart from body_, so the links stand at the bottom wherever in the chain they were added.
  buttons_ += "<a id=\"" + EscapeHtml(id) + "\" href=\"" + EscapeHtml(href) + "\">" +
              EscapeHtml(label) + "</a>";
  return *this;
}

std::string StandInPage::Html() const {
  std::string html = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" +
                     title_ + "</title><style>";
  html += kStyle;
  html += "</style></head><body><main>";
  html += body_;
  // Without a button the paragraph is left out, and its top margin with it.
  if (!buttons_.empty()) html += "<p class=\"buttons\">" + buttons_ + "</p>";
  html += "</main></body></html>";
  return html;
}

}  // namespace browser
