// The window's start as the command line asks for it (its options, what pages are given, the
// address), and the bar that says a WebDriver session drives it.
#include "window/FWeb.h"

#include <gtkmm/entry.h>

void TF_Web::ApplyStartOptions(const command_line::StartOptions& start) {
  using command_line::Popups;
  automated_ = start.automation;
  // Through the items, as the user would check them: N4's handler tells the browser.
  N1.set_active(start.popups == Popups::Block);
  N2.set_active(start.popups == Popups::ThisWindow);
  N4.set_active(!start.show_script_errors);
  ApplyEmulation(start.emulation);
  if (start.address) {
    CbbUrl.get_entry()->set_text(*start.address);
    BtnGo.clicked();
  }
}

void TF_Web::ShowAutomationBar(bool shown) {
  AutomationBar.set_visible(shown);
}
