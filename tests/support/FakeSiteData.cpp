/*
 * Keeps cookies and storage sites in plain vectors and answers each request before the call
 * returns. A change is noted in calls first, even when failure is set. Without a failure it alters
 * the vector, a cookie change is then announced, and done comes last, so listeners hear of the
 * change before the caller does.
 */
#include "support/FakeSiteData.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace test {

void FakeSiteData::Cookies(std::function<void(std::vector<browser::Cookie>)> answer) {
  answer(cookies);
}

void FakeSiteData::AddCookies(const std::vector<browser::Cookie>& added, Done done) {
  for (const auto& cookie : added) calls.push_back("add " + cookie.name);
  if (!failure) {
    for (const auto& cookie : added) {
      // A held cookie is replaced when name, domain and path all match: adding a=2 over a=1 of the
      // same domain and path leaves one cookie, now last.
      std::erase_if(cookies, [&](const browser::Cookie& held) {
        return std::tie(held.name, held.domain, held.path) ==
               std::tie(cookie.name, cookie.domain, cookie.path);
      });
      cookies.push_back(cookie);
    }
    RaiseCookiesChanged();
  }
  done(failure);
}

void FakeSiteData::DeleteCookies(const std::vector<browser::Cookie>& deleted, Done done) {
  for (const auto& cookie : deleted) calls.push_back("delete " + cookie.name);
  if (!failure) {
    // Goes by Cookie's own ==; a count of 2 for a cookie listed twice still reads as true.
    std::erase_if(cookies,
                  [&](const browser::Cookie& held) { return std::ranges::count(deleted, held); });
    RaiseCookiesChanged();
  }
  done(failure);
}

void FakeSiteData::ClearCookies(Done done) {
  calls.push_back("clear");
  if (!failure) {
    cookies.clear();
    RaiseCookiesChanged();
  }
  done(failure);
}

void FakeSiteData::StorageSites(std::function<void(std::vector<browser::StorageSite>)> answer) {
  answer(sites);
}

void FakeSiteData::ClearSite(const std::string& name, Done done) {
  calls.push_back("clear-site " + name);
  if (!failure) std::erase_if(sites, [&](const auto& site) { return site.name == name; });
  done(failure);
}

void FakeSiteData::Change(std::vector<browser::Cookie> now) {
  cookies = std::move(now);
  RaiseCookiesChanged();
}

}  // namespace test
