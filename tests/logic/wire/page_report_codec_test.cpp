// The page reports on the wire: what the extension encodes, the layer decodes as it was, and
// a message of another form is no report.
#include "browser/webkit/PageReportCodec.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace codec = browser::webkit::codec;

// Lets unique_ptr give back one GVariant reference; it is not called for a null pointer.
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Takes over a newly made variant. Such a variant starts with a floating reference that no one
// owns; sinking it makes it a normal reference, which the returned owner releases.
Variant Held(GVariant* floating) {
  return Variant(g_variant_ref_sink(floating));
}

// Sends a report through both halves of the codec, as name and parameters. The parameters are
// released on return, so the decoded report must hold its own copies of the text and not point
// into the variant.
template <typename Report>
std::optional<browser::PageReport> RoundTrip(const Report& report) {
  const codec::Wire wire = codec::Encode(report);
  const Variant parameters = Held(wire.parameters);
  return codec::Decode(wire.name, parameters.get());
}

// Covers the four combinations of stage and body. The fields are set away from plain values, with
// non-ASCII text in the address, title and body, so that a field lost or swapped on the way shows
// up in the comparison.
TEST(PageReports, DocumentReportsComeBackAsSent) {
  for (const bool with_body : {true, false}) {
    for (const auto stage :
         {browser::DocumentReport::Stage::Parsed, browser::DocumentReport::Stage::Loaded}) {
      browser::DocumentReport sent;
      sent.stage = stage;
      sent.doc = "12.3.4";
      sent.url = "http://127.0.0.1/框架";
      sent.title = "标题";
      sent.is_html = false;
      sent.has_body = with_body;
      sent.frames = 7;
      // Without a body the field stays as constructed, and the comparison below then checks that a
      // missing body also comes back as missing.
      if (with_body) sent.body = "<p>正文</p>";
      const auto got = RoundTrip(sent);
      // Must stop the test here: std::get throws when the variant holds another kind, and an empty
      // optional must not be dereferenced.
      ASSERT_TRUE(got && std::holds_alternative<browser::DocumentReport>(*got));
      const auto& report = std::get<browser::DocumentReport>(*got);
      EXPECT_EQ(report.stage, sent.stage);
      EXPECT_EQ(report.doc, sent.doc);
      EXPECT_EQ(report.url, sent.url);
      EXPECT_EQ(report.title, sent.title);
      EXPECT_EQ(report.is_html, sent.is_html);
      EXPECT_EQ(report.has_body, sent.has_body);
      EXPECT_EQ(report.frames, sent.frames);
      EXPECT_EQ(report.body, sent.body);
    }
  }
}

TEST(PageReports, FrameLoadsAndPagesMadeComeBackAsSent) {
  const auto frame = RoundTrip(browser::FrameLoadReport{"9.1.2", 3});
  ASSERT_TRUE(frame && std::holds_alternative<browser::FrameLoadReport>(*frame));
  EXPECT_EQ(std::get<browser::FrameLoadReport>(*frame).doc, "9.1.2");
  EXPECT_EQ(std::get<browser::FrameLoadReport>(*frame).top_frames, 3);
  // This report has no fields to compare, so its kind is all that can be checked.
  const auto page = RoundTrip(browser::PageMadeReport{});
  ASSERT_TRUE(page && std::holds_alternative<browser::PageMadeReport>(*page));
  const auto blocked = RoundTrip(browser::BlockedReport{"https://a.test/广告.png?x=1"});
  ASSERT_TRUE(blocked && std::holds_alternative<browser::BlockedReport>(*blocked));
  EXPECT_EQ(std::get<browser::BlockedReport>(*blocked).url, "https://a.test/广告.png?x=1");
}

TEST(PageReports, ConsoleMessagesComeBackAsSent) {
  using browser::ConsoleLevel;
  // Every field is filled. The time is too large for 32 bits, so it comes back whole only if it
  // travels as a 64-bit number.
  const browser::ConsoleReport thrown{true,
                                      "出错了 boom",
                                      "http://a.test/p.js",
                                      12,
                                      ConsoleLevel::Error,
                                      1'797'789'738'123'456,
                                      "http://a.test/",
                                      "http://a.test/frame.html"};
  // The opposite case: empty texts, zero numbers, and a frame that is left at its default, which
  // must come back equal to what was sent.
  const browser::ConsoleReport logged{false, "{a: 1}", "", 0, ConsoleLevel::Debug, 0, "", {}};
  for (const auto& sent : {thrown, logged}) {
    const auto console = RoundTrip(sent);
    ASSERT_TRUE(console && std::holds_alternative<browser::ConsoleReport>(*console));
    const auto& back = std::get<browser::ConsoleReport>(*console);
    EXPECT_EQ(back.script_error, sent.script_error);
    EXPECT_EQ(back.message, sent.message);
    EXPECT_EQ(back.source, sent.source);
    EXPECT_EQ(back.line, sent.line);
    EXPECT_EQ(back.level, sent.level);
    EXPECT_EQ(back.time, sent.time);
    EXPECT_EQ(back.page, sent.page);
    EXPECT_EQ(back.frame, sent.frame);
  }
  // A level the program does not know is no report.
  const Variant unknown = Held(
      g_variant_new("(bssxyxsms)", FALSE, "", "", gint64{0}, guchar{9}, gint64{0}, "", nullptr));
  // Encoded for its name, so that the hand-made variant above is judged as a console report. That
  // variant has the fields in the report's order, with 9 as the level and nothing for the frame.
  // The parameters made along with the name are held only so that they are released.
  const codec::Wire wire = codec::Encode(logged);
  const Variant held = Held(wire.parameters);
  EXPECT_FALSE(codec::Decode(wire.name, unknown.get()));
}

// The names and forms come from real encodings, then are paired wrongly. Decode therefore has to
// check the type of the parameters as well as the name before it reads any field, and must accept
// a null pointer.
TEST(PageReports, OtherMessagesAreNoReports) {
  const codec::Wire frame = codec::Encode(browser::FrameLoadReport{"1", 1});
  const Variant frame_parameters = Held(frame.parameters);
  const codec::Wire page = codec::Encode(browser::PageMadeReport{});
  const Variant page_parameters = Held(page.parameters);
  const Variant text = Held(g_variant_new_string("x"));
  // A known name with another kind's form, an unknown name, no parameters.
  EXPECT_FALSE(codec::Decode(page.name, frame_parameters.get()));
  // The reverse pairing: the frame report's name with the parameters of a report that has no
  // fields.
  EXPECT_FALSE(codec::Decode(frame.name, page_parameters.get()));
  // A bare string in place of the report's own form.
  EXPECT_FALSE(codec::Decode(frame.name, text.get()));
  EXPECT_FALSE(codec::Decode("keshie.other", frame_parameters.get()));
  EXPECT_FALSE(codec::Decode(frame.name, nullptr));
}

}  // namespace
