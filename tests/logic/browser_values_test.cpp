#include "browser/Browser.h"

#include <gtest/gtest.h>

namespace {

TEST(LateBoundNames, MatchIgnoringAsciiCase) {
  EXPECT_TRUE(browser::SameMemberName("Frames", "frames"));
  EXPECT_TRUE(browser::SameMemberName("LENGTH", "length"));
  EXPECT_FALSE(browser::SameMemberName("Frame", "Frames"));
  EXPECT_FALSE(browser::SameMemberName("", "Length"));
}

TEST(LateBoundValues, ConvertOrFailNamingTheKind) {
  EXPECT_EQ(browser::ToInt32(browser::Value{std::int64_t{3}}), 3);
  EXPECT_THROW(browser::ToInt32(browser::Value{std::string("3")}), browser::Error);
  EXPECT_THROW(browser::ToInt32(browser::Value{}), browser::Error);
  EXPECT_EQ(browser::ToDispatch(browser::Value{}), nullptr);
  EXPECT_THROW(browser::ToDispatch(browser::Value{std::int64_t{1}}), browser::Error);
}

TEST(LateBoundErrors, UnknownMemberNamesTheMember) {
  browser::UnknownMember error("Frames");
  EXPECT_EQ(error.Member(), "Frames");
  EXPECT_NE(std::string(error.what()).find("Frames"), std::string::npos);
}

}  // namespace
