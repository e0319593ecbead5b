/*
 * Checks how an address is cut out of a page's markup, how the page's marker text is found, and
 * how an early dot is taken as the sign of an address.
 */
#include "probe/AddressProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The marker plays no part in the cut. A close bracket before the first open one gives nothing,
// while a close bracket with no open one gives all the text before it.
TEST(AddressProbe, ExtractsBetweenTheFirstBrackets) {
  struct Case {
    const char* name;
    std::string markup;
    std::string address;
  } const cases[] = {
      {"both, in order", "您的IP地址是：[203.0.113.7] 来自：某地", "203.0.113.7"},
      {"adjacent", "x[]y", ""},
      {"first pair wins", "a[1]b[2]c", "1"},
      {"brackets before the marker count", "[x] 您的IP地址 [y]", "x"},
      {"close before open", "a]b[c]", ""},
      {"open without close", "您的IP地址[203.0.113.7", ""},
      {"close without open", "您的IP地址 1.2.3.4]tail", "您的IP地址 1.2.3.4"},
      {"neither", "您的IP地址 1.2.3.4", ""},
      {"empty markup", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(address_probe::ExtractAddress(c.markup), c.address) << c.name;
  }
}

TEST(AddressProbe, MarkerIsAnExactSearch) {
  EXPECT_TRUE(address_probe::HasMarker("<p>您的IP地址：[1.2.3.4]</p>"));
  EXPECT_FALSE(address_probe::HasMarker("您的ip地址"));
  EXPECT_FALSE(address_probe::HasMarker(""));
}

TEST(AddressProbe, DotTestCountsNarrowPositions) {
  struct Case {
    const char* name;
    std::string markup;
    std::size_t position;
    bool passes;
  } const cases[] = {
      {"leading dot", ".", 1, true},
      {"plain address", "203.0.113.7", 4, true},
      {"tag and one digit", "<b>1.2.3.4</b>", 5, true},
      {"tag and two digits", "<b>12.2.3.4</b>", 6, false},
      {"a Chinese character counts two", "中12.3", 5, true},
      {"two Chinese characters and a digit", "中文1.3", 6, false},
      {"no dot", "<b>1234</b>", 0, false},
      {"empty", "", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(address_probe::NarrowPosition(c.markup, "."), c.position) << c.name;
    EXPECT_EQ(address_probe::LooksLikeAddress(c.markup), c.passes) << c.name;
  }
}

}  // namespace
