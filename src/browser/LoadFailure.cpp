/*
 * Finds whether an address names a port that browsers refuse, by parsing it with GLib and looking
 * its explicit port up in a fixed table. An http address with port 6667 gives 6667; an ftp one
 * with port 21 gives nothing because of its scheme.
 */
#include "browser/LoadFailure.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace browser {

bool IsBlockedPort(int port) {
  // The "bad ports" of the fetch standard, sorted.
  static constexpr std::array<int, 83> kBlocked = {
      0,    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,
      37,   42,   43,   53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,
      110,  111,  113,  115,  117,  119,  123,  135,  137,  139,  143,  161,  179,  389,
      427,  465,  512,  513,  514,  515,  526,  530,  531,  532,  540,  548,  554,  556,
      563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049, 3659, 4045,
      4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};
  // The search relies on ascending order: a port added out of place could be missed or hide
  // others.
  return std::binary_search(kBlocked.begin(), kBlocked.end(), port);
}

std::optional<int> BlockedPortOf(std::string_view url) {
  const std::string text(url);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return std::nullopt;
  const std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(parsed, &g_uri_unref);
  const char* scheme = g_uri_get_scheme(parsed);
  const int port = g_uri_get_port(parsed);
  // GLib gives -1 when the address names no port, so a plain http address stops here.
  if (!scheme || port < 0) return std::nullopt;
  const std::string lower(scheme);
  if (lower != "http" && lower != "https") return std::nullopt;
  if (!IsBlockedPort(port)) return std::nullopt;
  return port;
}

}  // namespace browser
