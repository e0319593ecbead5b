#include "ui/StartPlace.h"

#include <gtest/gtest.h>

namespace ui {

// For the test's messages.
std::ostream& operator<<(std::ostream& out, const Place& place) {
  return out << place.x << "," << place.y << " " << place.width << "x" << place.height;
}

}  // namespace ui

namespace {

using ui::Place;

TEST(StartPlace, RoomForTheStartPageWithinTheWorkArea) {
  const Place designed{192, 114, 800, 600};
  struct Case {
    const char* screen;
    Place work_area;
    Place expected;
  } const cases[] = {
      // Room for all of it where it was designed to stand.
      {"1920x1080", {0, 0, 1920, 1080}, {192, 114, 1280, 937}},
      // Moved as little as keeps it on the screen.
      {"1280x1024", {0, 0, 1280, 1024}, {0, 87, 1280, 937}},
      {"1366x768", {0, 0, 1366, 768}, {86, 0, 1280, 768}},
      // Cut to the screen.
      {"1024x768", {0, 0, 1024, 768}, {0, 0, 1024, 768}},
      // A panel at the top and one at the left: the window stays clear of both.
      {"panels", {60, 150, 1860, 930}, {192, 150, 1280, 930}},
      {"second monitor", {1920, 0, 1920, 1080}, {1920, 114, 1280, 937}},
      // No work area known: the designed place.
      {"unknown", {0, 0, 0, 0}, designed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::StartPlace(designed, c.work_area, 0, 137), c.expected) << c.screen;
  }
  // Bars at the side count as the ones above and below.
  EXPECT_EQ(ui::StartPlace(designed, {0, 0, 1920, 1080}, 40, 0), (Place{192, 114, 1320, 800}));
}

}  // namespace
