// What the engine's failure of a top-level load means for the layer's error page: the reason
// behind its error, and the facts of a certificate that failed the checks.
#pragma once

#include "browser/LoadFailure.h"

#include <gio/gio.h>

namespace browser::webkit {

// The most redirects that the engine follows in one load.
constexpr int kRedirectLimit = 20;

// The reason for the error of a load that the engine redirected `redirects` times.
FailureReason FailureReasonOf(const GError* error, int redirects);

CertificateFacts CertificateFactsOf(GTlsCertificate* certificate, GTlsCertificateFlags errors);

}  // namespace browser::webkit
