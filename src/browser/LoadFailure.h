// Why a top-level load failed, as the layer's own error page tells it, and the addresses that
// the engine refuses to connect to. Nothing here names an engine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

enum class FailureReason {
  ConnectionRefused,
  HostNotFound,
  TimedOut,
  TooManyRedirects,
  BlockedPort,
  Certificate,
  Blocked,  // the address matches a pattern of the blocked requests
  Offline,  // the network conditions have no network
  Other,    // told in the engine's own words
};

enum class CertificateProblem {
  UnknownIssuer,
  Expired,
  NotYetValid,
  WrongHost,
  Revoked,
  InsecureAlgorithm,
  Other,
};

// A server's certificate that failed the checks, as shown on the error page.
struct CertificateFacts {
  std::vector<CertificateProblem> problems;
  std::string subject;
  std::string issuer;
  std::string valid_from;  // as the certificate gives it, empty when unknown
  std::string valid_until;
  std::string sha256;  // colon-separated upper-case hex of the DER bytes
};

struct LoadFailure {
  std::string url;
  FailureReason reason = FailureReason::Other;
  std::string detail;  // the engine's message
  std::optional<CertificateFacts> certificate;
};

// True for the ports that browsers never connect to over HTTP: those of other protocols that a
// page could otherwise speak to (mail, FTP, IRC, ...).
bool IsBlockedPort(int port);
// The port of an http: or https: address when it is a blocked one.
std::optional<int> BlockedPortOf(std::string_view url);

}  // namespace browser
