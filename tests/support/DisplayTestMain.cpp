// Entry of the display test programs: GTK on the virtual display, the program's own default
// error handler, message boxes recorded instead of shown (see MessageBoxes.h), and the user's
// home, cache, data, config and state folders in a temporary base of the run's own, so that a
// test sees what the program writes there and the runs leave nothing behind.
#include "resources/Resources.h"
#include "support/MessageBoxes.h"
#include "ui/Application.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TemporaryHome {
 public:
  TemporaryHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "keshie-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    base_ = pattern;
    setenv("HOME", base_.c_str(), 1);
    for (const auto& [variable, folder] :
         {std::pair{"XDG_CACHE_HOME", ".cache"}, std::pair{"XDG_DATA_HOME", ".local/share"},
          std::pair{"XDG_CONFIG_HOME", ".config"}, std::pair{"XDG_STATE_HOME", ".local/state"}}) {
      setenv(variable, (base_ / folder).c_str(), 1);
    }
  }
  ~TemporaryHome() {
    std::error_code error;
    if (!base_.empty()) std::filesystem::remove_all(base_, error);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

 private:
  std::filesystem::path base_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const TemporaryHome home;
  Gtk::Main kit(argc, argv);
  keshie::RegisterResources();
  ui::InstallDefaultErrorHandler();
  test::RecordMessageBoxes();
  return RUN_ALL_TESTS();
}
