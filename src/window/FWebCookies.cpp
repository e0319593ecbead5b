// The run's cookies and site storage: the page's context menu and Ctrl+Shift+K open their
// window, one for the run, or bring it up.
#include "window/FWeb.h"

#include "ui/CookieWindow.h"

void TF_Web::CookiesWindowShow() {
  if (site_data_) ui::ShowCookieWindow(this, *site_data_);
}
