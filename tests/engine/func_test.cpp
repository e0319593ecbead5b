// The document routines over the real engine, on pages of a local server: what they read of
// loaded documents and how script runs come out.
#include "window/Func.h"
#include "engine/EngineFixture.h"
#include "support/Thrown.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class FuncEngine : public enginetest::EngineTest {
 protected:
  FuncEngine() {
    server.Page("/plain",
                "<!DOCTYPE html><html><head><meta charset='utf-8'><title>plain</title></head>"
                "<body><p>no frames</p></body></html>");
    server.Page("/iframe",
                "<!DOCTYPE html><html><head><title>iframe</title></head>"
                "<body><iframe src='/plain'></iframe></body></html>");
    server.Page("/pair",
                "<html><head><title>pair</title></head><frameset cols='*,*'>"
                "<frame src='/plain'><frame src='/plain'></frameset></html>");
    server.Page("/frameset",
                "<html><head><title>frameset</title></head><frameset cols='*,*,*'>"
                "<frame src='/plain'><frame src='/pair'><frame src='/plain'></frameset></html>");
    server.Page("/bold",
                "<!DOCTYPE html><html><head><title>bold</title></head><body><b>x</b></body>"
                "</html>");
    // The parser always makes a body; the page's own script takes it away again.
    server.Page("/bodiless",
                "<!DOCTYPE html><html><head><title>bodiless</title></head>"
                "<body><script>document.body.remove()</script></body></html>");
    server.Page("/chinese",
                "<!DOCTYPE html><html><head><meta charset='utf-8'>"
                "<title>中文标题 — Ünïcode ✓</title></head><body></body></html>");
    server.Page("/picture.svg",
                "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
                "<title>图</title><rect width='20' height='20' fill='red'/></svg>",
                "image/svg+xml");
    // No script-error prompt of the control's own in the way of the runs that fail.
    Browser().SetSilent(true);
  }

  // RunScript's answer; none when it gave none before the deadline.
  std::optional<bool> Run(const std::string& script) {
    std::optional<bool> answer;
    EXPECT_NO_THROW(answer = test::RunAndWait(Browser(), script));
    return answer;
  }
};

TEST_F(FuncEngine, AControlThatHasLoadedNothingHoldsNoDocument) {
  EXPECT_EQ(Func::GetDocUrl(Browser()), "");
  EXPECT_EQ(Func::GetDocTitle(Browser()), "");
  EXPECT_EQ(Func::GetFrameCount(Browser()), 0);
  EXPECT_EQ(Func::GetBodyHtml(Browser()), "");
  EXPECT_EQ(Run("1"), false);
}

TEST_F(FuncEngine, FrameCountCountsTheTopDocumentsOwnFrames) {
  const std::vector<std::pair<const char*, std::int32_t>> cases = {
      {"/plain", 0},
      {"/iframe", 1},
      // One of the three holds a frameset of two; those are not the top document's.
      {"/frameset", 3},
  };
  for (const auto& [path, count] : cases) {
    SCOPED_TRACE(path);
    LoadAndWait(path);
    EXPECT_EQ(Func::GetFrameCount(Browser()), count);
  }
}

TEST_F(FuncEngine, BodyHtmlIsTheMarkupInsideTheBody) {
  LoadAndWait("/bold");
  EXPECT_EQ(Func::GetBodyHtml(Browser()), "<b>x</b>");
  LoadAndWait("/bodiless");
  EXPECT_EQ(Func::GetDocTitle(Browser()), "bodiless");
  EXPECT_EQ(Func::GetBodyHtml(Browser()), "");
}

// The page's own handlers change the body after it was first read, while the page loads.
TEST_F(FuncEngine, BodyHtmlFollowsChangesMadeWhileThePageLoads) {
  const struct {
    const char* path;
    const char* script;
    const char* body;
  } cases[] = {
      {"/text-changed",
       "addEventListener('DOMContentLoaded', () => { p.firstChild.data = 'after'; })",
       "<p id=\"p\">after</p>"},
      {"/attribute-changed", "onload = () => { p.className = 'x'; }",
       "<p id=\"p\" class=\"x\">before</p>"},
      {"/body-replaced",
       "addEventListener('DOMContentLoaded', () => {"
       " const b = document.createElement('body'); b.textContent = 'new'; document.body = b; })",
       "new"},
  };
  for (const auto& c : cases) {
    server.Page(c.path, std::string("<!DOCTYPE html><html><head><script>") + c.script +
                            "</script></head><body><p id=p>before</p></body></html>");
    LoadAndWait(c.path);
    EXPECT_EQ(Func::GetBodyHtml(Browser()), c.body) << c.path;
  }
}

TEST_F(FuncEngine, AddressAndTitleComeIntact) {
  LoadAndWait("/chinese");
  EXPECT_EQ(Func::GetDocUrl(Browser()), server.Url("/chinese"));
  EXPECT_EQ(Func::GetDocTitle(Browser()), "中文标题 — Ünïcode ✓");
}

TEST_F(FuncEngine, ADocumentOfAnotherKindIsNoHtmlDocument) {
  LoadAndWait("/picture.svg");
  const test::Thrown no_html{"browser::Error", "当前文档不是 HTML 文档"};
  EXPECT_EQ(test::ThrownBy([&] { Func::GetDocUrl(Browser()); }), no_html);
  EXPECT_EQ(test::ThrownBy([&] { Func::GetDocTitle(Browser()); }), no_html);
  EXPECT_EQ(test::ThrownBy([&] { Func::GetBodyHtml(Browser()); }), no_html);
  EXPECT_EQ(Run("1"), false);
}

TEST_F(FuncEngine, AScriptRunIsTrueExactlyWhenThePageRanItWithoutError) {
  LoadAndWait("/plain");
  const std::vector<std::pair<const char*, bool>> cases = {
      {"var ;", false},
      {"throw new Error('boom')", false},
      {"undefinedFunction()", false},
      {"1 + 1", true},
      {"window.close = null", true},
      // Values that cannot be handed back still mean the script ran.
      {"document.body", true},
      {"(function () {})", true},
      {"var 中文 = '值'; 中文", true},
  };
  for (const auto& [script, ran] : cases) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Run(script), ran);
  }
}

}  // namespace
