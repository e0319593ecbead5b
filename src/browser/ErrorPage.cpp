/*
 * Builds the markup that stands in for a failed load and decodes the addresses its buttons lead
 * to. The failure's reason picks the wording, and certificate facts and the engine's detail are
 * added when present. Both directions share the same scheme and action prefixes, so a token
 * written into a button comes back unchanged from the parser. Nothing is remembered here: matching
 * the token to a page is left to the caller.
 */
#include "browser/ErrorPage.h"

#include "browser/AsciiText.h"
#include "browser/StandInPage.h"

#include <string>
#include <vector>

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
    case FailureReason::Blocked:
      return {"已拦截", "此网址符合拦截规则：请求没有发出。"};
    case FailureReason::Offline:
      return {"已离线", "网络条件设为离线：浏览器没有发出此网页的请求。"};
    case FailureReason::Other:
      break;
  }
  // Reached for Other and for a value outside the enumerators. Without a default label, compilers
  // can warn when a new reason has no case.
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

}  // namespace

std::string ErrorPageHtml(const LoadFailure& failure, std::string_view token, bool offer_continue) {
  const Wording wording = WordingOf(failure.reason);
  StandInPage page("无法访问此网页", wording.heading);
  page.Paragraph(wording.explanation).Address(failure.url);
  if (failure.certificate) {
    const CertificateFacts& facts = *failure.certificate;
    std::vector<std::string> problems;
    for (const CertificateProblem problem : facts.problems)
      problems.push_back(ProblemText(problem));
    page.List("证书的问题：", problems)
        .Facts({{"主题", facts.subject},
                {"颁发者", facts.issuer},
                {"生效时间", facts.valid_from},
                {"失效时间", facts.valid_until},
                {"SHA-256 指纹", facts.sha256}});
  }
  if (!failure.detail.empty()) page.Note("引擎的说明：" + failure.detail);
  const std::string token_text(token);
  page.Button("retry", std::string(kScheme) + std::string(kRetry) + token_text, "重试");
  // The flag alone decides this button, whether or not the failure carries certificate facts, so
  // the caller must pass true only when there is a certificate to accept.
  if (offer_continue) {
    page.Button("continue", std::string(kScheme) + std::string(kContinue) + token_text,
                "继续访问（仅本次运行）");
  }
  return page.Html();
}

bool IsErrorPageAddress(std::string_view url) {
  return ascii::StartsWithIgnoringCase(url, kScheme);
}

std::optional<ErrorPageAction> ErrorPageActionOf(std::string_view url) {
  if (!IsErrorPageAddress(url)) return std::nullopt;
  // The scheme matched without regard to letter case, but the action after it must match exactly:
  // "KESHIE-ERROR:retry?t=7" gives Retry with token "7", while "keshie-error:Retry?t=7" gives
  // none.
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
  // An action without a token names no page, so "retry?t=" is refused like an unknown action.
  if (token.empty()) return std::nullopt;
  action.token = std::string(token);
  return action;
}

}  // namespace browser
