// Entry of the display test programs: GTK on the virtual display, the program's own default
// error handler, and message boxes recorded instead of shown (see MessageBoxes.h).
#include "Resources.h"
#include "support/MessageBoxes.h"
#include "ui/Application.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  Gtk::Main kit(argc, argv);
  keshie::RegisterResources();
  ui::InstallDefaultErrorHandler();
  test::RecordMessageBoxes();
  return RUN_ALL_TESTS();
}
