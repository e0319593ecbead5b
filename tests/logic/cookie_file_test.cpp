/*
 * Checks reading and writing cookies in two formats, a JSON array and tab-separated cookies.txt.
 * Parse and Write work on text with the format given, while Read and Save work on files and choose
 * the format by the name's extension, or on reading by the text if the extension does not tell.
 * EveryKind supplies the cookies for the round trips, and C builds one cookie with defaults for
 * the rest. Bad input throws browser::Error with a message that names the file and the line or
 * entry.
 */
#include "browser/CookieFile.h"
#include "browser/Error.h"
#include "browser/GlibOwners.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using browser::Cookie;
using browser::SameSite;
namespace cf = browser::cookie_file;

// The arguments are in the order of Cookie's own fields, since the braces fill them by position.
// An expiry of nullopt makes a session cookie.
Cookie C(const char* name, const char* value, const char* domain, const char* path = "/",
         std::optional<std::int64_t> expiry = std::nullopt, bool secure = false,
         bool http_only = false, SameSite same_site = SameSite::None) {
  return {name, value, domain, path, expiry, secure, http_only, same_site};
}

// One of each kind: a session cookie, one that expires, HttpOnly, Secure, a domain cookie, each
// SameSite value, and a value with spaces, quotes and a non-ASCII letter.
std::vector<Cookie> EveryKind() {
  return {
      C("sid", "abc", "127.0.0.1", "/", std::nullopt, false, false, SameSite::Lax),
      C("keep", "1", ".example.test", "/app", 1900000000, false, false, SameSite::Strict),
      C("h", "x y \"q\" 值", "a.test", "/", std::nullopt, false, true, SameSite::Lax),
      C("s", "", "a.test", "/", 1800000000, true),
  };
}

// Parse is given the format and text directly; the last argument is the file name that its errors
// begin with.
TEST(CookieFile, EachFormatReadsBackWhatItWrote) {
  EXPECT_EQ(cf::Parse(cf::Write(EveryKind(), cf::Format::Json), cf::Format::Json, "c.json"),
            EveryKind());
  // cookies.txt has no SameSite: its cookies come back as sent to every site.
  auto without_same_site = EveryKind();
  for (Cookie& cookie : without_same_site) cookie.same_site = SameSite::None;
  EXPECT_EQ(cf::Parse(cf::Write(EveryKind(), cf::Format::Netscape), cf::Format::Netscape, "c.txt"),
            without_same_site);
}

// The text is compared whole, so member order and spacing count. The session cookie has no expiry
// member at all, not a null or 0.
TEST(CookieFile, JsonIsWebDriversShapeWithoutExpiryForSessionCookies) {
  const std::string json = cf::Write({EveryKind()[0], EveryKind()[1]}, cf::Format::Json);
  EXPECT_EQ(json,
            "[\n"
            "  {\n"
            "    \"name\" : \"sid\",\n"
            "    \"value\" : \"abc\",\n"
            "    \"domain\" : \"127.0.0.1\",\n"
            "    \"path\" : \"/\",\n"
            "    \"secure\" : false,\n"
            "    \"httpOnly\" : false,\n"
            "    \"sameSite\" : \"Lax\"\n"
            "  },\n"
            "  {\n"
            "    \"name\" : \"keep\",\n"
            "    \"value\" : \"1\",\n"
            "    \"domain\" : \".example.test\",\n"
            "    \"path\" : \"/app\",\n"
            "    \"secure\" : false,\n"
            "    \"httpOnly\" : false,\n"
            "    \"expiry\" : 1900000000,\n"
            "    \"sameSite\" : \"Strict\"\n"
            "  }\n"
            "]\n");
}

// The second field is TRUE only for the domain with a leading dot, a session cookie has expiry 0,
// and HttpOnly shows as a prefix on the domain. The last cookie's empty value still leaves its
// tab, so the line keeps seven fields.
TEST(CookieFile, CookiesTxtIsCurlsWithItsHttpOnlyPrefix) {
  EXPECT_EQ(cf::Write(EveryKind(), cf::Format::Netscape),
            "# Netscape HTTP Cookie File\n"
            "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc\n"
            ".example.test\tTRUE\t/app\tFALSE\t1900000000\tkeep\t1\n"
            "#HttpOnly_a.test\tFALSE\t/\tFALSE\t0\th\tx y \"q\" 值\n"
            "a.test\tFALSE\t/\tTRUE\t1800000000\ts\t\n");
}

TEST(CookieFile, OtherToolsFilesAreRead) {
  // As a browser extension exports them: extra members, defaults left out, expiry with a
  // fraction.
  const auto json = cf::Parse(R"([{"name":"a","value":"1","domain":"x.test","hostOnly":true,
      "expiry":1700000000.5,"storeId":"0"}, {"name":"b","value":"2","domain":".x.test",
      "sameSite":"Lax","expiry":null}])",
                              cf::Format::Json, "f");
  // The expiry 1700000000.5 loses its fraction, a null expiry means a session cookie, and an
  // absent sameSite becomes None. Members without a Cookie field, such as storeId, are ignored.
  EXPECT_EQ(json, (std::vector<Cookie>{
                      C("a", "1", "x.test", "/", 1700000000),
                      C("b", "2", ".x.test", "/", std::nullopt, false, false, SameSite::Lax)}));
  // As curl writes them: its header, comments, blank lines, CRLF; the subdomain flag decides
  // the leading dot.
  const auto txt = cf::Parse(
      "# Netscape HTTP Cookie File\r\n# https://curl.se/docs/http-cookies.html\r\n\r\n"
      "x.test\tTRUE\t/\tFALSE\t0\ta\t1\r\n.y.test\tFALSE\t/p\tTRUE\t5\tb\t2=3\r\n",
      cf::Format::Netscape, "f");
  // The flag overrides the written domain both ways: x.test with TRUE gains a dot, .y.test with
  // FALSE loses it. The value 2=3 stays whole, and the CR at the line's end is no part of it.
  EXPECT_EQ(txt,
            (std::vector<Cookie>{C("a", "1", ".x.test"), C("b", "2=3", "y.test", "/p", 5, true)}));
  // An empty array and an empty text are valid files without cookies, not errors.
  EXPECT_EQ(cf::Parse("[]", cf::Format::Json, "f"), std::vector<Cookie>{});
  EXPECT_EQ(cf::Parse("", cf::Format::Netscape, "f"), std::vector<Cookie>{});
}

struct BadCase {
  const char* text;
  cf::Format format;
  // This is the start of the message and not all of it: after the bracket for invalid JSON comes
  // the parser's own reason.
  const char* error;
};

// Both formats end in the same checks on name, value, domain and path, but JSON errors count
// entries and cookies.txt errors count lines, comments and blank lines included: the bad line
// after "# c" and an empty line is the third. A dot before #HttpOnly_ makes it part of the domain
// instead of a marker, and the domain is refused.
TEST(CookieFile, BadFilesAreRefusedNamingTheFileAndTheLineOrEntry) {
  constexpr auto J = cf::Format::Json;
  constexpr auto T = cf::Format::Netscape;
  const std::string ok = R"({"name":"a","value":"1","domain":"x.test"})";
  const BadCase cases[] = {
      {"[", J, "c：不是有效的 JSON（"},
      {R"({"name":"a"})", J, "c：应为 cookie 对象的数组"},
      {"[1]", J, "c：第 1 项：应为对象"},
      {R"([{"value":"1","domain":"x"}])", J, "c：第 1 项：缺少 name"},
      {R"([{"name":"a","domain":"x"}])", J, "c：第 1 项：缺少 value"},
      {R"([{"name":"a","value":"1"}])", J, "c：第 1 项：缺少 domain"},
      {R"([{"name":"a","value":1,"domain":"x"}])", J, "c：第 1 项：value 应为字符串"},
      {R"([{"name":"a","value":"1","domain":"x","secure":"yes"}])", J,
       "c：第 1 项：secure 应为 true 或 false"},
      {R"([{"name":"a","value":"1","domain":"x","expiry":"soon"}])", J,
       "c：第 1 项：expiry 应为秒数（整数）"},
      {R"([{"name":"a","value":"1","domain":"x","expiry":-5}])", J, "c：第 1 项：过期时间为负数"},
      {R"([{"name":"a","value":"1","domain":"x","sameSite":"lax"}])", J,
       "c：第 1 项：sameSite 应为 Lax、Strict 或 None，而不是“lax”"},
      {R"([{"name":"a","value":"1","domain":"x","path":"p"}])", J,
       "c：第 1 项：路径“p”不以 / 开头"},
      {R"([{"name":"","value":"1","domain":"x"}])", J, "c：第 1 项：名称为空"},
      {R"([{"name":"a b","value":"1","domain":"x"}])", J, "c：第 1 项：名称“a b”含有不允许的字符"},
      {R"([{"name":"a","value":"1;x=2","domain":"x"}])", J,
       "c：第 1 项：cookie “a”的值含有不允许的字符"},
      {R"([{"name":"a","value":"1","domain":""}])", J, "c：第 1 项：域为空"},
      {R"([{"name":"a","value":"1","domain":"x/y"}])", J, "c：第 1 项：域“x/y”无效"},
      {".#HttpOnly_x\tFALSE\t/\tFALSE\t0\ta\t1\n", T, "c：第 1 行：域“#HttpOnly_x”无效"},
      {"x\tTRUE\t/\tFALSE\t0\ta\n", T, "c：第 1 行：应有 7 个以制表符分隔的字段，而不是 6 个"},
      {"# c\n\nx\tyes\t/\tFALSE\t0\ta\t1\n", T,
       "c：第 3 行：第 2 个字段（子域）应为 TRUE 或 FALSE，而不是“yes”"},
      {"x\tTRUE\t/\tfalse\t0\ta\t1\n", T,
       "c：第 1 行：第 4 个字段（secure）应为 TRUE 或 FALSE，而不是“false”"},
      {"x\tTRUE\t/\tFALSE\t12x\ta\t1\n", T, "c：第 1 行：过期时间“12x”应为秒数（0 为会话 cookie）"},
      {"x\tTRUE\t/\tFALSE\t-1\ta\t1\n", T, "c：第 1 行：过期时间“-1”应为秒数（0 为会话 cookie）"},
      {"x\tTRUE\t/\tFALSE\t0\ta\t1\nx\tTRUE\t/\tFALSE\t0\t\t1\n", T, "c：第 2 行：名称为空"},
      {"x\tTRUE\t/\tFALSE\t0\ta\t1\r\n\tTRUE\t/\tFALSE\t0\tb\t1\r\n", T, "c：第 2 行：域为空"},
      {"a=1; b=2\n", T, "c：第 1 行：应有 7 个以制表符分隔的字段，而不是 1 个"},
      {"x\tTRUE\t/\tFALSE\t0\ta\t\xff\n", T, "c：第 1 行：含有不是 UTF-8 的文字"},
      // What is shown of the file stays on the line.
      {R"([{"name":"a","value":"1","domain":"x\n域"}])", J, "c：第 1 项：域“x\\n域”无效"},
      {"x\tTRUE\t/\tFALSE\t0\ta\x01\t1\n", T, "c：第 1 行：名称“a\\001”含有不允许的字符"},
      {R"([{"name":"a","value":"1","domain":"x","path":"/\tFALSE"}])", J,
       "c：第 1 项：路径“/\\tFALSE”含有不允许的字符"},
  };
  for (const BadCase& c : cases) {
    try {
      cf::Parse(c.text, c.format, "c");
      // Reached only if Parse took the bad text; without it such a row would pass unnoticed.
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const browser::Error& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.error))
          << c.text << "\n  gave: " << error.what() << "\n  want: " << c.error;
      // The message holds no line break at all, not even at its end, so text from the file has to
      // be escaped in it.
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
    }
  }
  // The entry counts from 1 past good entries.
  try {
    // Two good entries come first, so the empty object must be reported as entry 3.
    cf::Parse("[" + ok + "," + ok + ",{}]", J, "c");
    ADD_FAILURE();
  } catch (const browser::Error& error) {
    EXPECT_STREQ(error.what(), "c：第 3 项：缺少 name");
  }
}

TEST(CookieFile, FilesAreReadAndWrittenByTheirNamesExtension) {
  const std::filesystem::path folder =
      browser::GText(g_dir_make_tmp("cookie-file-XXXXXX", nullptr)).get();
  // The extension in capitals shows that its case does not matter.
  const std::string json = (folder / "c.JSON").string();
  const std::string txt = (folder / "c.txt").string();
  cf::Save(json, EveryKind());
  cf::Save(txt, EveryKind());
  EXPECT_EQ(cf::Read(json), EveryKind());
  // Just the count is compared, since cookies.txt loses SameSite; the first line read below shows
  // which format was written.
  EXPECT_EQ(cf::Read(txt).size(), 4u);
  std::ifstream in(txt);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "# Netscape HTTP Cookie File");
  // Named otherwise, the text tells.
  std::filesystem::copy_file(json, folder / "cookies");
  std::filesystem::copy_file(txt, folder / "jar");
  EXPECT_EQ(cf::Read((folder / "cookies").string()), EveryKind());
  EXPECT_EQ(cf::Read((folder / "jar").string()).size(), 4u);

  const std::string missing = (folder / "missing.json").string();
  try {
    cf::Read(missing);
    ADD_FAILURE();
  } catch (const browser::Error& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with(missing + "：无法读取（")) << error.what();
  }
  try {
    // Save does not make missing folders, so this path fails with an error that says the file
    // cannot be written.
    cf::Save((folder / "no/such/folder.json").string(), EveryKind());
    ADD_FAILURE();
  } catch (const browser::Error& error) {
    EXPECT_NE(std::string(error.what()).find("：无法写入（"), std::string::npos) << error.what();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
