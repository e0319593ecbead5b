// Nothing a page stores outlives the run: a second run reads nothing of the first, and no run
// writes a folder of the program's under the user's cache, data, config or state folders (the
// test programs run with those folders in a temporary base of their own).
#include "EngineFixture.h"

#include <glib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {
namespace {

// What the page finds of the last run, said to the server at /found, after it has stored for
// the next run: local storage, IndexedDB and a cookie with a long life.
constexpr const char* kStoreAndRead = R"(<title>S</title><script>
const found = [String(localStorage.getItem('k')), document.cookie || 'no cookie'];
localStorage.setItem('k', 'kept');
document.cookie = 'c=kept; max-age=86400';
const open = indexedDB.open('run', 1);
open.onupgradeneeded = () => open.result.createObjectStore('s');
open.onsuccess = () => {
  const db = open.result;
  const read = db.transaction('s').objectStore('s').get('k');
  read.onsuccess = () => {
    found.push(String(read.result));
    const write = db.transaction('s', 'readwrite');
    write.objectStore('s').put('kept', 'k');
    write.oncomplete = () => {
      new Image().src = '/found?' + encodeURIComponent(found.join(' | '));
    };
  };
};
</script>)";

// One run of the browser layer: a web context of its own, as a new program run gets.
std::string RunOnce(test::TestServer& server) {
  std::string found;
  server.Handle("/found", [&](const test::Request& request) {
    std::unique_ptr<char, decltype(&g_free)> text(
        g_uri_unescape_string(request.query.c_str(), nullptr), &g_free);
    found = text ? text.get() : "?";
    return test::Response{};
  });
  browser::WebKitBrowserFactory factory{BrowserLayerOptions("about:blank"), ui::BrowserPrompts()};
  HostedBrowser hosted{factory.Create(nullptr)};
  hosted.browser->Navigate(server.Url("/store"));
  EXPECT_TRUE(test::WaitFor([&] { return !found.empty(); })) << "the page did not finish storing";
  return found;
}

std::vector<std::string> ProgramFoldersUnder(const std::filesystem::path& base) {
  std::vector<std::string> found;
  const std::string program = g_get_prgname() ? g_get_prgname() : "";
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(base, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == program || name.starts_with("webkitgtk") || name.starts_with("WebKit")) {
      found.push_back(it->path().string());
    }
  }
  return found;
}

TEST_F(EngineTest, NothingAPageStoresOutlivesTheRun) {
  server.Page("/store", kStoreAndRead);
  const std::string expected = "null | no cookie | undefined";
  EXPECT_EQ(RunOnce(server), expected);
  EXPECT_EQ(RunOnce(server), expected);
  // A run's folder is removed at its end; the engine's network process may still write a
  // cache record into it as the run ends, which makes it anew, and then the next run removes
  // it (logic.RunFolderTest). So the folders are not counted here.

  for (const char* folder : {g_get_user_cache_dir(), g_get_user_data_dir(), g_get_user_config_dir(),
                             g_get_user_state_dir()}) {
    EXPECT_EQ(ProgramFoldersUnder(folder), std::vector<std::string>{}) << folder;
  }
}

}  // namespace
}  // namespace enginetest
