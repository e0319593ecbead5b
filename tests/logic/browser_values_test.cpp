/*
 * Checks the rules for late-bound names and values: names match whatever their ASCII case but must
 * match in full, and a value of the wrong kind throws instead of being converted. ThrownBy runs a
 * lambda and hands back the error's type name and message, which are compared as a pair.
 */
#include "browser/Browser.h"
#include "support/Thrown.h"

#include <gtest/gtest.h>

namespace {

TEST(LateBoundNames, MatchIgnoringAsciiCase) {
  EXPECT_TRUE(browser::SameMemberName("Frames", "frames"));
  EXPECT_TRUE(browser::SameMemberName("LENGTH", "length"));
  EXPECT_FALSE(browser::SameMemberName("Frame", "Frames"));
  EXPECT_FALSE(browser::SameMemberName("", "Length"));
}

TEST(LateBoundValues, ConvertOrFailNamingTheKind) {
  using browser::Value;
  EXPECT_EQ(browser::ToInt32(Value{std::int64_t{3}}), 3);
  // An empty value is a null object but no number: the same Value{} makes ToInt32 throw below.
  EXPECT_EQ(browser::ToDispatch(Value{}), nullptr);
  const test::Thrown not_a_number{"browser::Error", "类型不匹配：需要数值"};
  const test::Thrown not_an_object{"browser::Error", "类型不匹配：需要对象"};
  EXPECT_EQ(test::ThrownBy([] { browser::ToInt32(Value{std::string("3")}); }), not_a_number);
  EXPECT_EQ(test::ThrownBy([] { browser::ToInt32(Value{}); }), not_a_number);
  EXPECT_EQ(test::ThrownBy([] { browser::ToDispatch(Value{std::int64_t{1}}); }), not_an_object);
  EXPECT_EQ(test::ThrownBy([] { browser::ToDispatch(Value{std::string("x")}); }), not_an_object);
}

TEST(LateBoundErrors, UnknownMemberNamesTheMember) {
  browser::UnknownMember error("Frames");
  EXPECT_EQ(error.Member(), "Frames");
  EXPECT_NE(std::string(error.what()).find("Frames"), std::string::npos);
}

}  // namespace
