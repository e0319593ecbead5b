// What the tests may see of the main window's private state.
#pragma once

#include "FWeb.h"

struct TF_WebTestAccess {
  static TF_Web::Clock::time_point StartTime(const TF_Web& window) { return window.StartTime; }
  static void SetStartTime(TF_Web& window, TF_Web::Clock::time_point at) {
    window.StartTime = at;
  }
  static std::int32_t IpStage(const TF_Web& window) { return window.IpStage; }
  static void SetIpStage(TF_Web& window, std::int32_t stage) { window.IpStage = stage; }
  static void OpenUrl(TF_Web& window, const std::string& url) { window.OpenUrl(url); }
};
