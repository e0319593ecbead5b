/*
 * Checks how a file name suggested for a download becomes the name offered to the user. One table
 * covers paths, leading dots, control characters and broken UTF-8; a second test covers length.
 * When nothing usable is left of a name, the fixed name 下载 is expected.
 */
#include "browser/SuggestedName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  std::string suggested;
  std::string offered;
};

// Both slash and backslash end a folder, and only what follows the last one counts, so "dir/"
// leaves nothing. Dots and blanks go from the front only: " . .profile " gives "profile", but
// "trailing." keeps its dot.
TEST(SuggestedName, PathsLeadingDotsAndControlsAreDropped) {
  using namespace std::string_literals;
  const NameCase cases[] = {
      {"report.pdf", "report.pdf"},
      {"测试 文件.txt", "测试 文件.txt"},
      {"../../x", "x"},
      {"/etc/y", "y"},
      {"..\\..\\win.ini", "win.ini"},
      {"dir/", "下载"},
      {".bashrc", "bashrc"},
      {"...hidden", "hidden"},
      {" . .profile ", "profile"},
      {"a\nb.txt", "ab.txt"},
      {"a\r\n\tb", "ab"},
      {"nul\0inside"s, "nulinside"},
      {"del\x7f.txt", "del.txt"},
      {"c1\xc2\x85.txt", "c1.txt"},                  // U+0085, a line break of its own
      {"photo\xe2\x80\xaegpj.exe", "photogpj.exe"},  // U+202E would show it as "exe.jpg"
      {"bad\xff.bin", "bad\xef\xbf\xbd.bin"},
      {"trailing.", "trailing."},
      {"", "下载"},
      {"..", "下载"},
      {"/", "下载"},
      {"\n", "下载"},
      {"../.\n./", "下载"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browser::CleanSuggestedName(c.suggested), c.offered) << "suggested: " << c.suggested;
  }
}

TEST(SuggestedName, LongNamesAreCutAtACharacterKeepingTheExtension) {
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "长";  // 3 bytes each
  // Only the last extension is kept. With a limit of 255 bytes, ".gz" takes 3 and leaves 252,
  // which is 84 characters of 3 bytes; ".tar" is cut with the rest.
  const std::string offered = browser::CleanSuggestedName(long_name + ".tar.gz");
  EXPECT_LE(offered.size(), browser::kMaxFileNameBytes);
  EXPECT_TRUE(offered.ends_with("长.gz")) << offered;

  const std::string no_extension = browser::CleanSuggestedName(long_name);
  EXPECT_EQ(no_extension.size(), 255u);  // 85 whole characters
  // Cleaning a name that already fits must change nothing, so a second pass is harmless.
  EXPECT_EQ(browser::CleanSuggestedName(no_extension), no_extension);
}

}  // namespace
