// The program's settings, fixed when it is built (CMake cache variables). Tests make their
// own, to point the address probe at a local server.
#pragma once

#include "probe/ProbeClock.h"
#include "settings/BuildSettings.h"

#include <chrono>
#include <memory>
#include <string>

struct Settings {
  // Scheme and host of the public-address services; the paths are the program's own.
  std::string primary_service = KESHIE_PRIMARY_SERVICE;
  std::string fallback_service = KESHIE_FALLBACK_SERVICE;
  // How long the address probe waits for a service's page before it gives the page up.
  static constexpr std::chrono::seconds kProbeStageTimeout{5};
  std::chrono::milliseconds probe_stage_timeout = kProbeStageTimeout;
  // What the probe's waits run on: tests bring a clock of their own.
  std::shared_ptr<ProbeClock> probe_clock = MainLoopProbeClock();
  std::string home_page = KESHIE_HOME_PAGE;
  // What the About window names.
  std::string author_name = KESHIE_AUTHOR_NAME;
  std::string author_messenger = KESHIE_AUTHOR_MESSENGER;
  std::string author_mail = KESHIE_AUTHOR_MAIL;
  std::string webmail = KESHIE_WEBMAIL;
  std::string author_homepage = KESHIE_AUTHOR_HOMEPAGE;
  std::string rights = KESHIE_RIGHTS;
};
