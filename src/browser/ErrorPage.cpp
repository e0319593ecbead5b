#include "browser/ErrorPage.h"

#include "browser/AsciiText.h"

#include <string>

namespace browser {
namespace {

constexpr std::string_view kScheme = "keshie-error:";
constexpr std::string_view kRetry = "retry?t=";
constexpr std::string_view kContinue = "continue?t=";

struct Wording {
  const char* heading;
  const char* explanation;
};

Wording WordingOf(FailureReason reason) {
  switch (reason) {
    case FailureReason::ConnectionRefused:
      return {"服务器拒绝了连接", "服务器没有接受连接：服务可能没有运行，或者端口不对。"};
    case FailureReason::HostNotFound:
      return {"找不到服务器", "无法解析主机名：名称可能有误，或者域名服务器不可用。"};
    case FailureReason::TimedOut:
      return {"连接超时", "服务器没有在限定的时间内响应。"};
    case FailureReason::TooManyRedirects:
      return {"重定向次数过多", "此网页的重定向绕成了圈或过长，浏览器已停止跟随。"};
    case FailureReason::BlockedPort:
      return {"此端口禁止访问",
              "浏览器不通过 HTTP 连接这个端口：它属于其他协议（如邮件、文件传输）。"};
    case FailureReason::Certificate:
      return {"此网站的安全证书有问题", "无法确认服务器的身份，连接可能不安全。"};
    case FailureReason::Other:
      break;
  }
  return {"无法打开此网页", "加载失败。"};
}

const char* ProblemText(CertificateProblem problem) {
  switch (problem) {
    case CertificateProblem::UnknownIssuer:
      return "颁发者不受信任（未知的证书颁发机构，或自签名证书）";
    case CertificateProblem::Expired:
      return "证书已过期";
    case CertificateProblem::NotYetValid:
      return "证书尚未生效";
    case CertificateProblem::WrongHost:
      return "证书不属于此主机名";
    case CertificateProblem::Revoked:
      return "证书已被吊销";
    case CertificateProblem::InsecureAlgorithm:
      return "证书使用了不安全的签名算法";
    case CertificateProblem::Other:
      break;
  }
  return "证书未通过验证";
}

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

void AddRow(std::string& html, const char* name, const std::string& value) {
  if (value.empty()) return;
  html += "<tr><th>";
  html += name;
  html += "</th><td>";
  html += EscapeHtml(value);
  html += "</td></tr>";
}

}  // namespace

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

std::string ErrorPageHtml(const LoadFailure& failure, std::string_view token, bool offer_continue) {
  const Wording wording = WordingOf(failure.reason);
  std::string html =
      "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
      "<title>无法访问此网页</title><style>";
  html += kStyle;
  html += "</style></head><body><main><h1>";
  html += wording.heading;
  html += "</h1><p>";
  html += wording.explanation;
  html += "</p><p>地址：<span class=\"url\">";
  html += EscapeHtml(failure.url);
  html += "</span></p>";
  if (failure.certificate) {
    const CertificateFacts& facts = *failure.certificate;
    html += "<p>证书的问题：</p><ul>";
    for (const CertificateProblem problem : facts.problems) {
      html += "<li>";
      html += ProblemText(problem);
      html += "</li>";
    }
    html += "</ul><table>";
    AddRow(html, "主题", facts.subject);
    AddRow(html, "颁发者", facts.issuer);
    AddRow(html, "生效时间", facts.valid_from);
    AddRow(html, "失效时间", facts.valid_until);
    AddRow(html, "SHA-256 指纹", facts.sha256);
    html += "</table>";
  }
  if (!failure.detail.empty()) {
    html += "<p class=\"detail\">引擎的说明：";
    html += EscapeHtml(failure.detail);
    html += "</p>";
  }
  const std::string escaped_token = EscapeHtml(token);
  html += "<p class=\"buttons\"><a id=\"retry\" href=\"";
  html += kScheme;
  html += kRetry;
  html += escaped_token;
  html += "\">重试</a>";
  if (offer_continue) {
    html += "<a id=\"continue\" href=\"";
    html += kScheme;
    html += kContinue;
    html += escaped_token;
    html += "\">继续访问（仅本次运行）</a>";
  }
  html += "</p></main></body></html>";
  return html;
}

bool IsErrorPageAddress(std::string_view url) {
  return ascii::StartsWithIgnoringCase(url, kScheme);
}

std::optional<ErrorPageAction> ErrorPageActionOf(std::string_view url) {
  if (!IsErrorPageAddress(url)) return std::nullopt;
  const std::string_view rest = url.substr(kScheme.size());
  ErrorPageAction action;
  std::string_view token;
  if (rest.starts_with(kRetry)) {
    action.kind = ErrorPageAction::Kind::Retry;
    token = rest.substr(kRetry.size());
  } else if (rest.starts_with(kContinue)) {
    action.kind = ErrorPageAction::Kind::Continue;
    token = rest.substr(kContinue.size());
  } else {
    return std::nullopt;
  }
  if (token.empty()) return std::nullopt;
  action.token = std::string(token);
  return action;
}

}  // namespace browser
