// A WebDriver session that drives the program, as the browser layer tells its holder of it and
// asks it for windows.
#pragma once

#include <functional>
#include <string>

namespace browser {

class Browser;

struct AutomationHost {
  // What the session's client asks for as browserName and browserVersion.
  std::string name;
  std::string version;  // "major.minor.micro"
  // A new window of the program's own for the session, shown; gives its visible control, whose
  // view the session then drives.
  std::function<Browser*()> open_window;
  // The session has begun, or it has ended.
  std::function<void(bool running)> session_changed;
};

}  // namespace browser
