// Downloads over the real engine: what the view cannot show, and links that ask to be saved,
// are saved where the user chose, written as they arrive; the page stays, and the control
// raises what it raises for an ended load.
#include "EngineFixture.h"
#include "WindowFixture.h"
#include "probe/AddressProbe.h"
#include "support/Processes.h"
#include "ui/DownloadWindow.h"
#include "ui/SaveQuestion.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {
namespace {

constexpr bool kAddressSanitizer = KESHIE_SANITIZED;

namespace fs = std::filesystem;

constexpr const char* kStart =
    "<!DOCTYPE html><meta charset=\"utf-8\"><title>起点</title><p>start</p>"
    "<a id=\"a\" href=\"/file\">file</a>";

using Headers = std::vector<std::pair<std::string, std::string>>;

// A file's answer: its type and body, with these headers.
test::Response File(std::string type, std::string body, Headers headers = {}) {
  test::Response response;
  response.content_type = std::move(type);
  response.body = std::move(body);
  response.headers = std::move(headers);
  return response;
}

// A file sent as an attachment of that name.
test::Response Attachment(const std::string& name, std::string body = {},
                          std::string type = "application/octet-stream") {
  return File(std::move(type), std::move(body),
              {{"Content-Disposition", "attachment; filename=\"" + name + "\""}});
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// This process's and its network process's, which receives and writes the download.
std::uint64_t ProgramResidentBytes() {
  std::uint64_t total = test::ResidentBytes(getpid());
  for (const pid_t network : test::ChildrenRunning("WebKitNetworkProcess")) {
    total += test::ResidentBytes(network);
  }
  return total;
}

class Downloads : public EngineTest {
 public:
  Downloads() {
    folder = fs::path(ui::DownloadFolder()) / ("downloads-" + std::to_string(++runs_));
    fs::create_directories(folder);
    // Every question answered with the name offered, in this test's own folder.
    test::AnswerSaveQuestions(
        [this](const std::string& name, const std::string&) { return (folder / name).string(); });
    server.Page("/start", kStart);
  }
  ~Downloads() override {
    for (ui::DownloadWindow* window : ui::DownloadWindows()) window->BtnCloseClick();
    test::DrainEvents();
    std::error_code error;
    fs::remove_all(folder, error);
  }

  // The download window of the file, once there is one.
  ui::DownloadWindow* WindowFor(const std::string& name) {
    for (ui::DownloadWindow* window : ui::DownloadWindows()) {
      if (fs::path(window->Path()).filename() == name) return window;
    }
    return nullptr;
  }
  // Waits until the window of the file shows its end; gives its state text.
  std::string WaitForEnd(const std::string& name, std::chrono::milliseconds deadline = 20s) {
    ui::DownloadWindow* window = nullptr;
    const bool ended = test::WaitFor(
        [&] {
          window = WindowFor(name);
          return window && window->Ended();
        },
        deadline);
    if (!ended) return window ? "still: " + window->State.get_text() : "no window";
    return window->State.get_text();
  }

  fs::path folder;

 private:
  static inline int runs_ = 0;
};

struct DownloadCase {
  const char* what;
  test::Response response;
  bool by_link;                     // clicked on the start page's link, else navigated to
  const char* link_name = nullptr;  // the link's download attribute
  const char* offered;
};

TEST_F(Downloads, WhatTheViewCannotShowIsSavedAndThePageStays) {
  const std::string body = "内容 of the file\n";
  const DownloadCase cases[] = {
      {"attachment", Attachment("报告.html", body, "text/html"), false, nullptr, "报告.html"},
      {"a type the view cannot show", File("application/x-keshie-unknown", body), false, nullptr,
       "file"},
      {"a link with the download attribute", File("text/plain", body), true, "说明.txt",
       "说明.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.Handle("/file", [&](const test::Request&) { return c.response; });
    server.Page("/start", c.link_name ? std::string(kStart).replace(
                                            std::string(kStart).find("href"), 0,
                                            std::string("download=\"") + c.link_name + "\" ")
                                      : std::string(kStart));
    LoadAndWait("/start");
    test::ClearMessageBoxes();
    test::AnswerSaveQuestions([this](const std::string& name, const std::string& offered_folder) {
      EXPECT_EQ(offered_folder, ui::DownloadFolder());
      return (folder / name).string();
    });
    recorder.Clear();

    if (c.by_link) {
      Exec(Browser(), "document.getElementById('a').click()");
    } else {
      Browser().Navigate(server.Url("/file"));
    }
    EXPECT_EQ(WaitForEnd(c.offered), "完成") << test::Lines(recorder.Events());
    EXPECT_EQ(test::SaveQuestions(), std::vector<std::string>{c.offered});
    EXPECT_EQ(ReadFile(folder / c.offered), c.response.body);
    Flush(Browser());
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"BeforeNavigate2 /file", "DownloadBegin",
                                                           "DownloadComplete"}));
    const auto document = Browser().Document()->AsHtmlDocument();
    EXPECT_EQ(document->Url(), server.Url("/start"));
    EXPECT_EQ(document->Title(), "起点");
    fs::remove(folder / c.offered);
  }
}

TEST_F(Downloads, ALargeFileIsWrittenAsItArrivesNotHeldInMemory) {
  constexpr std::uint64_t kSize = 100ull * 1024 * 1024;
  server.Handle("/big", [](const test::Request&) {
    test::Response response = Attachment("big.bin");
    response.stream = test::Stream{kSize, std::nullopt};
    return response;
  });
  LoadAndWait("/start");
  const std::uint64_t before = ProgramResidentBytes();
  std::uint64_t peak = before;
  Browser().Navigate(server.Url("/big"));
  // Sampled at every turn of the loop, which is where the data arrives.
  const bool ended = test::WaitFor(
      [&] {
        peak = std::max(peak, ProgramResidentBytes());
        ui::DownloadWindow* window = WindowFor("big.bin");
        return window && window->Ended();
      },
      90s);
  ASSERT_TRUE(ended) << "the download did not end";
  ui::DownloadWindow* window = WindowFor("big.bin");
  EXPECT_EQ(window->State.get_text(), "完成");
  EXPECT_EQ(window->Bytes.get_text(), "已下载 100.0 MB，共 100.0 MB");

  const fs::path saved = folder / "big.bin";
  ASSERT_EQ(fs::file_size(saved), kSize);
  std::ifstream in(saved, std::ios::binary);
  std::vector<char> piece(1 << 20);
  std::uint64_t offset = 0;
  std::uint64_t wrong = 0;
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      if (piece[static_cast<std::size_t>(i)] !=
          test::StreamByte(offset + static_cast<std::uint64_t>(i)))
        ++wrong;
    }
    offset += static_cast<std::uint64_t>(in.gcount());
  }
  EXPECT_EQ(offset, kSize);
  EXPECT_EQ(wrong, 0u);
  // The program's memory, its network process's included: far below the file's size. Under
  // AddressSanitizer freed memory is held in quarantine, so the figure means nothing there.
  if (!kAddressSanitizer) {
    EXPECT_LT(peak - before, kSize / 4) << "grew from " << before << " to " << peak;
  }
}

TEST_F(Downloads, ACancelLeavesNoFile) {
  server.Handle("/held", [](const test::Request&) {
    test::Response response = Attachment("held.bin");
    response.stream = test::Stream{8ull * 1024 * 1024, 1024 * 1024};
    return response;
  });
  LoadAndWait("/start");

  // At the question: nothing is written, and the page stays.
  test::AnswerSaveQuestions([](const std::string&, const std::string&) { return std::nullopt; });
  recorder.Clear();
  Browser().Navigate(server.Url("/held"));
  ASSERT_TRUE(test::WaitFor([&] { return !test::SaveQuestions().empty(); }));
  Flush(Browser());
  EXPECT_TRUE(ui::DownloadWindows().empty());
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Url(), server.Url("/start"));

  // Half way: the window's Cancel removes what was written.
  test::ClearMessageBoxes();
  test::AnswerSaveQuestions(
      [this](const std::string& name, const std::string&) { return (folder / name).string(); });
  Browser().Navigate(server.Url("/held"));
  ui::DownloadWindow* window = nullptr;
  ASSERT_TRUE(test::WaitFor([&] {
    window = WindowFor("held.bin");
    return window && window->Bytes.get_text() == "已下载 1.0 MB，共 8.0 MB";
  })) << (window ? window->Bytes.get_text() : "no window");
  window->BtnCancel.clicked();
  EXPECT_TRUE(ui::DownloadWindows().empty());
  // The engine removes its file in its own time.
  EXPECT_TRUE(test::WaitFor([&] { return FilesIn(folder).empty(); }))
      << test::Lines(FilesIn(folder));
  LoadAndWait("/start");  // the view goes on
}

TEST_F(Downloads, SuggestedNamesAreOfferedAsPlainNames) {
  struct NameCase {
    const char* disposition;  // else the link's download attribute
    const char* link_name;
    const char* offered;
  };
  const NameCase cases[] = {
      {"attachment; filename=\"../../x\"", nullptr, "x"},
      {"attachment; filename=\"/etc/y\"", nullptr, "y"},
      {"attachment; filename=\".bashrc\"", nullptr, "bashrc"},
      // The engine makes the line break a "_" itself.
      {"attachment; filename*=UTF-8''a%0Ab.txt", nullptr, "a_b.txt"},
      {nullptr, "../../z", "z"},
      {nullptr, ".profile", "profile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disposition ? c.disposition : c.link_name);
    server.Handle("/file", [&](const test::Request&) {
      return File("application/octet-stream", "x",
                  c.disposition ? Headers{{"Content-Disposition", c.disposition}} : Headers{});
    });
    std::string start = kStart;
    if (c.link_name)
      start.replace(start.find("href"), 0, std::string("download=\"") + c.link_name + "\" ");
    server.Page("/start", start);
    LoadAndWait("/start");
    test::ClearMessageBoxes();
    test::AnswerSaveQuestions(
        [this](const std::string& name, const std::string&) { return (folder / name).string(); });
    if (c.link_name) {
      Exec(Browser(), "document.getElementById('a').click()");
    } else {
      Browser().Navigate(server.Url("/file"));
    }
    EXPECT_EQ(WaitForEnd(c.offered), "完成");
    EXPECT_EQ(test::SaveQuestions(), std::vector<std::string>{c.offered});
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{c.offered});
    fs::remove(folder / c.offered);
    for (ui::DownloadWindow* window : ui::DownloadWindows()) window->BtnCloseClick();
  }
  // Nothing landed beside the folder either.
  EXPECT_FALSE(fs::exists(folder.parent_path() / "x"));
  EXPECT_FALSE(fs::exists(folder.parent_path() / ".bashrc"));
}

TEST_F(Downloads, AControlThatAllowsNoDownloadsAsksNothingAndSavesNothing) {
  Browser().SetAttended(false);
  server.Handle("/file", [](const test::Request&) { return Attachment("no.bin", "x"); });
  server.Page("/start", std::string(kStart).replace(std::string(kStart).find("href"), 0,
                                                    "download=\"no.bin\" "));
  LoadAndWait("/start");
  recorder.Clear();
  Browser().Navigate(server.Url("/file"));
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Has("DownloadComplete"); }));
  Exec(Browser(), "document.getElementById('a').click()");
  LoadAndWait("/start");
  EXPECT_EQ(test::SaveQuestions(), std::vector<std::string>{});
  EXPECT_TRUE(ui::DownloadWindows().empty());
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(fs::path(ui::DownloadFolder()) / "no.bin"));
}

TEST_F(Downloads, AWindowOfTheLayersOwnAsksInItself) {
  server.Handle("/file", [](const test::Request&) { return Attachment("弹出.bin", "popup"); });
  server.Page("/opener", "<title>opener</title><script>window.open('/file');</script>");
  LoadAndWait("/opener");
  EXPECT_EQ(WaitForEnd("弹出.bin"), "完成");
  EXPECT_EQ(ReadFile(folder / "弹出.bin"), "popup");
  Gtk::Window* owner = WindowFor("弹出.bin")->get_transient_for();
  ASSERT_NE(owner, nullptr);
  EXPECT_NE(owner, &hosted.window);
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "opener");
}

// The main window through a download of its visible browser: its page, caption and address
// stay, Stop ends disabled, the download window is its own. The hidden browser's pages, an
// address service's answer among them, save nothing and ask nothing.
TEST_F(WindowTest, TheMainWindowKeepsItsPageThroughADownload) {
  const fs::path folder = fs::path(ui::DownloadFolder()) / "window-downloads";
  fs::create_directories(folder);
  const auto attachment = [](const test::Request&) { return Attachment("表.csv", "a,b\n"); };
  server.Handle("/file", attachment);
  const std::string probe_path(address_probe::kPrimaryPath);
  server.Handle(probe_path, attachment);
  int asked_during_probe = 0;
  test::AnswerSaveQuestions([&](const std::string&, const std::string&) {
    ++asked_during_probe;
    return std::nullopt;
  });
  // Stages long enough for a slow build to ask the primary service before one gives up.
  Open(true, 8s);
  EXPECT_GE(server.Requests(probe_path), 1);
  EXPECT_EQ(asked_during_probe, 0);
  EXPECT_TRUE(ui::DownloadWindows().empty());

  ASSERT_TRUE(GoAndWait("/normal"));
  test::AnswerSaveQuestions(
      [&](const std::string& name, const std::string&) { return (folder / name).string(); });
  Go(server.Url("/file"));
  ui::DownloadWindow* shown = nullptr;
  ASSERT_TRUE(test::WaitFor([&] {
    const auto windows = ui::DownloadWindows();
    shown = windows.empty() ? nullptr : windows.back();
    return shown && shown->Ended() && !Window().BtnStop.get_sensitive();
  }));
  EXPECT_EQ(shown->State.get_text(), "完成");
  EXPECT_EQ(shown->get_transient_for(), &Window());
  EXPECT_EQ(ReadFile(folder / "表.csv"), "a,b\n");
  EXPECT_EQ(Window().get_title(), "正常页");
  EXPECT_EQ(Window().CbbUrl.get_entry()->get_text(), server.Url("/normal"));
  EXPECT_EQ(Panel(TF_Web::StatePanel), "状态：正在打开..");
  EXPECT_EQ(DocUrl(), server.Url("/normal"));
  shown->BtnCloseClick();
  ExpectStillWorking();
  std::error_code error;
  fs::remove_all(folder, error);
}

}  // namespace
}  // namespace enginetest
