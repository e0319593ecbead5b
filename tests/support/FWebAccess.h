// What the tests may see of the main window's private state.
#pragma once

#include "window/FWeb.h"
#include "window/Func.h"

#include <gtkmm/entry.h>

#include <string>

// Holds no state: the functions are static and work directly on the window passed in, so a test
// needs no instance of this struct.
struct TF_WebTestAccess {
  static TF_Web::Clock::time_point StartTime(const TF_Web& window) { return window.StartTime; }
  static void SetStartTime(TF_Web& window, TF_Web::Clock::time_point at) { window.StartTime = at; }
  static std::int32_t IpStage(const TF_Web& window) { return window.IpStage; }
  static void SetIpStage(TF_Web& window, std::int32_t stage) { window.IpStage = stage; }
  static void OpenUrl(TF_Web& window, const std::string& url) { window.OpenUrl(url); }

  // What the window shows and where its browsers are, for a failed wait's message.
  static std::string Describe(TF_Web& window) {
    // Builds one line, such as: caption "A", address box "B", panels "C" "D", stage 2, document E,
    // document F.
    std::string text = "caption \"" + window.get_title() + "\", address box \"" +
                       window.CbbUrl.get_entry_text() + "\", panels";
    for (std::size_t panel = 0; panel < window.StatusBar1.PanelCount(); ++panel) {
      text += " \"" + window.StatusBar1.Panel(panel).get_text() + "\"";
    }
    text += ", stage " + std::to_string(window.IpStage);
    // Both browsers must exist by now, as their pointers are dereferenced without a check.
    for (browser::Browser* browser : {window.IE.get(), window.IE2.get()}) {
      try {
        // The address is read inside the loop's try, so a browser whose document can't be read
        // adds the reason to the text, and the other one is still described.
        text += ", document " + Func::GetDocUrl(*browser);
      } catch (const std::exception& error) {
        text += ", document unread (" + std::string(error.what()) + ")";
      }
    }
    return text;
  }
};
