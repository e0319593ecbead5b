// Site data that the test fills and reads: every answer comes at once, and what the window asks
// for changes it as the engine would.
#pragma once

#include "browser/SiteData.h"

#include <optional>
#include <string>
#include <vector>

namespace test {

class FakeSiteData final : public browser::SiteData {
 public:
  std::vector<browser::Cookie> cookies;
  std::vector<browser::StorageSite> sites;
  // What it was asked to do, in order: "add NAME", "delete NAME", "clear", "clear-site NAME".
  std::vector<std::string> calls;
  // Each change fails with this, when set.
  std::optional<std::string> failure;

  void Cookies(std::function<void(std::vector<browser::Cookie>)> answer) override;
  void AddCookies(const std::vector<browser::Cookie>& added, Done done) override;
  void DeleteCookies(const std::vector<browser::Cookie>& deleted, Done done) override;
  void ClearCookies(Done done) override;
  void StorageSites(std::function<void(std::vector<browser::StorageSite>)> answer) override;
  void ClearSite(const std::string& name, Done done) override;
  // A page changed the cookies: as the engine says it.
  void Change(std::vector<browser::Cookie> now);
};

}  // namespace test
