/*
 * Sorts a load's GError into a FailureReason and turns a TLS certificate with its error flags into
 * a CertificateFacts of problems and display texts. The two entry points are independent and share
 * no state. The certificate's texts pass through helpers that copy them into std::string and
 * release what GLib handed over, so the facts own no GLib memory.
 */
#include "browser/LoadErrors.h"

#include "browser/GlibOwners.h"

#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <utility>

namespace browser::webkit {
namespace {

// Takes ownership of `text`; null becomes an empty string.
std::string Take(char* text) {
  const GText owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

// Consumes the caller's reference to `time`. "UTC" is literal text in the format: nothing is
// converted here.
std::string Format(GDateTime* time) {
  if (!time) return {};
  const std::string text = Take(g_date_time_format(time, "%Y-%m-%d %H:%M:%S UTC"));
  g_date_time_unref(time);
  return text;
}

std::string Fingerprint(GTlsCertificate* certificate) {
  GByteArray* der = nullptr;
  // The property comes back as a reference of our own, hence the unref below.
  g_object_get(certificate, "certificate", &der, nullptr);
  if (!der) return {};
  const std::string hex = Take(g_compute_checksum_for_data(G_CHECKSUM_SHA256, der->data, der->len));
  g_byte_array_unref(der);
  std::string shown;
  // A colon goes before each even index but 0: "ab12cd" becomes "AB:12:CD".
  for (std::size_t i = 0; i < hex.size(); ++i) {
    if (i > 0 && i % 2 == 0) shown += ':';
    shown += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
  }
  return shown;
}

}  // namespace

// `error` must not be null. The redirect count is looked at last, so a refused connection after
// many redirects is still ConnectionRefused.
FailureReason FailureReasonOf(const GError* error, int redirects) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) {
    return FailureReason::ConnectionRefused;
  }
  if (error->domain == G_RESOLVER_ERROR) return FailureReason::HostNotFound;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return FailureReason::TimedOut;
  if (error->domain == G_TLS_ERROR) return FailureReason::Certificate;
  // The engine's error for a redirect too many has no domain or code of its own.
  if (redirects >= kRedirectLimit) return FailureReason::TooManyRedirects;
  return FailureReason::Other;
}

CertificateFacts CertificateFactsOf(GTlsCertificate* certificate, GTlsCertificateFlags errors) {
  static constexpr std::array<std::pair<GTlsCertificateFlags, CertificateProblem>, 7> kProblems = {{
      {G_TLS_CERTIFICATE_UNKNOWN_CA, CertificateProblem::UnknownIssuer},
      {G_TLS_CERTIFICATE_EXPIRED, CertificateProblem::Expired},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, CertificateProblem::NotYetValid},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, CertificateProblem::WrongHost},
      {G_TLS_CERTIFICATE_REVOKED, CertificateProblem::Revoked},
      {G_TLS_CERTIFICATE_INSECURE, CertificateProblem::InsecureAlgorithm},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, CertificateProblem::Other},
  }};
  CertificateFacts facts;
  // Problems follow the table's order: EXPIRED with BAD_IDENTITY gives Expired, then WrongHost.
  for (const auto& [flag, problem] : kProblems) {
    if (errors & flag) facts.problems.push_back(problem);
  }
  // Keeps `problems` from ever being empty, even for flags the table lacks.
  if (facts.problems.empty()) facts.problems.push_back(CertificateProblem::Other);
  if (!certificate) return facts;
  facts.subject = Take(g_tls_certificate_get_subject_name(certificate));
  facts.issuer = Take(g_tls_certificate_get_issuer_name(certificate));
  facts.valid_from = Format(g_tls_certificate_get_not_valid_before(certificate));
  facts.valid_until = Format(g_tls_certificate_get_not_valid_after(certificate));
  facts.sha256 = Fingerprint(certificate);
  return facts;
}

}  // namespace browser::webkit
