// The window "Cookie 与存储" over site data the test fills: how the main window opens it (one at
// a time, not modal), the table and its filter, the storage list, the accessible names, and what
// its buttons ask of the site data, export and import included.
#include "window/FWeb.h"
#include "browser/CookieFile.h"
#include "browser/GlibOwners.h"
#include "support/FakeSiteData.h"
#include "support/Input.h"
#include "support/MessageBoxes.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"
#include "ui/CookieWindow.h"
#include "ui/SaveQuestion.h"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using browser::Cookie;
using browser::SameSite;

// The path is "/" for each cookie. Without an expiry it is a session cookie. `secure` comes before
// `http_only` here, while the table shows HttpOnly first.
Cookie Make(const char* name, const char* value, const char* domain,
            std::optional<std::int64_t> expiry = std::nullopt, bool secure = false,
            bool http_only = false, SameSite same_site = SameSite::Lax) {
  return {name, value, domain, "/", expiry, secure, http_only, same_site};
}

// Keeps the order of the cookies, so comparing the names also checks the sorting.
std::vector<std::string> Names(const std::vector<Cookie>& cookies) {
  std::vector<std::string> names;
  for (const Cookie& cookie : cookies) names.push_back(cookie.name);
  return names;
}

// Runs the real main and cookie windows over a scripted browser and a fake store. Tests change the
// store or press the window's buttons, let the main loop drain, and then compare the window's
// lists with the calls the store recorded.
class CookieWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Neither the cookies nor the sites are given in the order the window must show, so a window
    // that only copied them would fail.
    sites_.cookies = {Make("sid", "Alpha", "a.test"),
                      Make("theme", "dark", ".b.test", 1900000000, true, true, SameSite::Strict),
                      Make("lang", "zh", "c.example", std::nullopt, false, false, SameSite::None)};
    sites_.sites = {{"b.test", browser::kIndexedDb},
                    {"a.test", browser::kLocalStorage | browser::kSessionStorage}};
    factory_.sites = &sites_;
    window_ = std::make_unique<TF_Web>(Settings{}, factory_);
    window_->show();
    test::DrainEvents();
    test::ClearMessageBoxes();
    // GLib replaces the X's with a unique ending and creates the folder. TearDown removes it with
    // everything the test wrote there.
    folder_ = browser::GText(g_dir_make_tmp("cookie-window-XXXXXX", nullptr)).get();
  }
  void TearDown() override {
    // The import answerers capture locals of the test body by reference, and those are gone by
    // now, so none may stay installed.
    ui::SetOpenAnswerer(nullptr);
    // Destroyed here and not with the members, so that work it leaves on the main loop runs while
    // the store and the factory still exist.
    window_.reset();
    test::DrainEvents();
    std::filesystem::remove_all(folder_);
  }

  // Takes the way of the menu item. With a cookie window already open it gives back that same one.
  ui::CookieWindow& Open() {
    factory_.Visible().ChooseCookiesItem();
    test::DrainEvents();
    EXPECT_NE(ui::OpenCookieWindow(), nullptr);
    return *ui::OpenCookieWindow();
  }
  void Select(ui::CookieWindow& cookies, const std::vector<int>& rows) {
    auto selection = cookies.CookieList.get_selection();
    // Drops the earlier selection, so that only the given rows count.
    selection->unselect_all();
    for (const int row : rows) selection->select(Gtk::TreeModel::Path(std::to_string(row)));
  }
  std::string Cell(ui::CookieWindow& cookies, int row, int column) {
    const auto model = cookies.CookieList.get_model();
    const auto iter = model->get_iter(Gtk::TreeModel::Path(std::to_string(row)));
    Glib::ustring text;
    // The model has one column ahead of those shown, so the shown column 4, the expiry, is model
    // column 5.
    iter->get_value(column + 1, text);
    return text;
  }

  // The factory keeps a pointer to this and the main window is built with the factory, so the
  // three stand in this order and are destroyed in reverse.
  test::FakeSiteData sites_;
  test::ScriptedBrowserFactory factory_;
  std::unique_ptr<TF_Web> window_;
  std::filesystem::path folder_;
};

TEST_F(CookieWindowTest, OneWindowAtATimeOpenedByTheMenuAndTheKeyAndTheMainWindowGoesOn) {
  EXPECT_EQ(ui::OpenCookieWindow(), nullptr);
  // Sent as a capital K here and as a small k further down. With Ctrl and Shift held, both must
  // reach the same command.
  test::PressKey(*window_, GDK_KEY_K, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  test::DrainEvents();
  ui::CookieWindow* first = ui::OpenCookieWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->get_visible());
  EXPECT_EQ(first->get_title(), "Cookie 与存储");
  EXPECT_FALSE(first->get_modal());
  EXPECT_EQ(first->get_transient_for(), window_.get());
  // The menu item and the key again bring up the same window.
  EXPECT_EQ(&Open(), first);
  test::PressKey(*window_, GDK_KEY_k, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  test::DrainEvents();
  EXPECT_EQ(ui::OpenCookieWindow(), first);
  // The main window still takes its commands meanwhile.
  window_->CbbUrl.get_entry()->set_text("http://a.test/next");
  window_->BtnGo.clicked();
  EXPECT_EQ(factory_.Visible().calls.back(), "Navigate:http://a.test/next");

  // Closed, the next one is new; the main window's end takes it with it.
  first->close();
  test::DrainEvents();
  EXPECT_EQ(ui::OpenCookieWindow(), nullptr);
  Open();
  // No draining follows: the cookie window must be gone as soon as the main window is destroyed.
  window_.reset();
  EXPECT_EQ(ui::OpenCookieWindow(), nullptr);
}

// The leading dot of a domain counts in the sorting. As "." comes before "a", theme of .b.test is
// row 0, sid of a.test row 1 and lang of c.example row 2.
TEST_F(CookieWindowTest, TheTableShowsEveryCookieAndTheListTheSitesWithTheirStorage) {
  auto& cookies = Open();
  // By domain, then name.
  EXPECT_EQ(Names(cookies.Shown()), (std::vector<std::string>{"theme", "sid", "lang"}));
  // The size is that of name and value together: "theme" has 5 characters and "dark" 4, which
  // makes 9. The expiry stays blank here and is checked on its own below.
  const std::vector<std::string> theme = {"theme", "dark", ".b.test", "/",     "",
                                          "9",     "✓",    "✓",       "Strict"};
  for (int column = 0; column < 9; ++column) {
    if (column == 4) continue;  // local time
    EXPECT_EQ(Cell(cookies, 0, column), theme[column]) << column;
  }
  EXPECT_EQ(Cell(cookies, 0, 4), ui::ExpiryText(1900000000));
  // sid was made without an expiry, so it shows the word for a session, and its HttpOnly cell is
  // empty instead of ticked.
  EXPECT_EQ(Cell(cookies, 1, 4), "会话");
  EXPECT_EQ(Cell(cookies, 1, 6), "");
  EXPECT_EQ(Cell(cookies, 2, 8), "None");
  std::vector<std::string> headings;
  for (auto* column : cookies.CookieList.get_columns()) headings.push_back(column->get_title());
  EXPECT_EQ(headings, (std::vector<std::string>{"名称", "值", "域", "路径", "过期", "大小",
                                                "HttpOnly", "Secure", "SameSite"}));
  EXPECT_EQ(cookies.Sites(), (std::vector<browser::StorageSite>{
                                 {"a.test", browser::kLocalStorage | browser::kSessionStorage},
                                 {"b.test", browser::kIndexedDb}}));
  EXPECT_EQ(cookies.StorageList.get_row_at_index(0)->get_accessible()->get_name(),
            "a.test：本地存储、会话存储");

  // A page's change reaches the open window.
  auto now = sites_.cookies;
  // Shares its domain with sid, so the name decides: "late" goes before "sid" and the other rows
  // keep their places.
  now.push_back(Make("late", "1", "a.test"));
  sites_.Change(now);
  test::DrainEvents();
  EXPECT_EQ(Names(cookies.Shown()), (std::vector<std::string>{"theme", "late", "sid", "lang"}));
}

TEST_F(CookieWindowTest, TheFilterMatchesNameValueOrDomainWhateverTheCase) {
  auto& cookies = Open();
  // The filter may match anywhere in one of the three fields: "SID" finds a name, "alpha" the
  // value Alpha, and "b.te" the middle of the domain .b.test. An empty filter shows all three
  // cookies.
  struct Case {
    const char* filter;
    std::vector<std::string> shown;
  } const cases[] = {
      {"", {"theme", "sid", "lang"}},
      {"SID", {"sid"}},
      {"alpha", {"sid"}},
      {"b.te", {"theme"}},
      {".test", {"theme", "sid"}},
      {"example", {"lang"}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    cookies.EdtFilter.set_text(c.filter);
    EXPECT_EQ(Names(cookies.Shown()), c.shown) << c.filter;
  }
  // Delete takes the selected rows of those shown.
  cookies.EdtFilter.set_text("test");
  // Rows are counted among those shown. "test" hides lang, whose domain is c.example, and leaves
  // theme as row 0 and sid as row 1, so sid is the one deleted.
  Select(cookies, {1});
  EXPECT_TRUE(cookies.BtnDelete.get_sensitive());
  cookies.BtnDelete.clicked();
  test::DrainEvents();
  EXPECT_EQ(sites_.calls, (std::vector<std::string>{"delete sid"}));
  EXPECT_EQ(Names(cookies.Shown()), (std::vector<std::string>{"theme"}));
  // Listed() ignores the filter: lang is still there, though Shown() leaves it out.
  EXPECT_EQ(Names(cookies.Listed()), (std::vector<std::string>{"theme", "lang"}));
}

TEST_F(CookieWindowTest, EveryControlHasItsAccessibleName) {
  auto& cookies = Open();
  struct Case {
    Gtk::Widget* control;
    const char* name;
  } const cases[] = {
      {&cookies.EdtFilter, "筛选"},       {&cookies.CookieList, "Cookie"},
      {&cookies.BtnDelete, "删除"},       {&cookies.BtnClearAll, "全部清除"},
      {&cookies.BtnExport, "导出..."},    {&cookies.BtnImport, "导入..."},
      {&cookies.StorageList, "站点存储"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.control->get_accessible()->get_name(), c.name);
  // The label's access key reaches the filter.
  EXPECT_EQ(cookies.FilterLabel.get_mnemonic_widget(), &cookies.EdtFilter);
  // Each site's button says which site it clears.
  std::vector<std::string> buttons;
  for (Gtk::Widget* row : cookies.StorageList.get_children()) {
    // A list row is a Bin around the box that holds the site's widgets, so the button lies two
    // levels down and is picked out by its type.
    auto* line = dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::Bin*>(row)->get_child());
    ASSERT_NE(line, nullptr);
    for (Gtk::Widget* child : line->get_children()) {
      if (auto* button = dynamic_cast<Gtk::Button*>(child)) {
        buttons.push_back(button->get_accessible()->get_name());
        // The sites are listed by name, so the second button is that of b.test. Its click must
        // clear that site and leave the row of a.test.
        if (buttons.size() == 2) button->clicked();
      }
    }
  }
  EXPECT_EQ(buttons, (std::vector<std::string>{"清除 a.test 的存储", "清除 b.test 的存储"}));
  test::DrainEvents();
  EXPECT_EQ(sites_.calls, (std::vector<std::string>{"clear-site b.test"}));
  EXPECT_EQ(cookies.StorageList.get_children().size(), 1u);
}

TEST_F(CookieWindowTest, ClearAllExportAndImport) {
  auto& cookies = Open();
  // Exported by the name's extension, every cookie whatever the filter shows.
  cookies.EdtFilter.set_text("sid");
  for (const char* name : {"out.json", "out.txt"}) {
    // The test answers the save question itself, so no file dialog waits for a user. The file must
    // hold 3 cookies although the filter shows only sid.
    const std::string path = (folder_ / name).string();
    test::AnswerSaveQuestions([&](const std::string&, const std::string&) { return path; });
    cookies.BtnExport.clicked();
    EXPECT_EQ(browser::cookie_file::Read(path).size(), 3u) << name;
  }
  EXPECT_EQ(test::SaveQuestions().front(), "cookies.json");
  std::ifstream txt(folder_ / "out.txt");
  std::string first;
  std::getline(txt, first);
  // The first line tells the formats apart: the .txt file is in the Netscape format, not JSON
  // under another name.
  EXPECT_EQ(first, "# Netscape HTTP Cookie File");
  // Compares whole cookies and not just names, so expiry, flags and SameSite must come back from
  // the JSON file too.
  EXPECT_EQ(browser::cookie_file::Read((folder_ / "out.json").string()), cookies.Listed());

  cookies.BtnClearAll.clicked();
  test::DrainEvents();
  EXPECT_EQ(cookies.Listed(), std::vector<Cookie>{});

  // A bad file: a box that names the file and its line, and nothing of it taken.
  const std::string bad = (folder_ / "bad.txt").string();
  std::ofstream(bad) << "a.test\tFALSE\t/\tFALSE\t0\tok\t1\nbroken\n";
  ui::SetOpenAnswerer([&](const std::string&) { return bad; });
  cookies.BtnImport.clicked();
  test::DrainEvents();
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  EXPECT_EQ(test::MessageBoxes()[0].text,
            bad + "：第 2 行：应有 7 个以制表符分隔的字段，而不是 1 个");
  EXPECT_EQ(test::MessageBoxes()[0].owner, &cookies);
  EXPECT_EQ(cookies.Listed(), std::vector<Cookie>{});

  // Either format is taken whole.
  for (const char* name : {"out.json", "out.txt"}) {
    // Emptied before each file, so that the second import is not judged by the cookies the first
    // one brought.
    sites_.cookies.clear();
    const std::string path = (folder_ / name).string();
    ui::SetOpenAnswerer([&](const std::string&) { return path; });
    cookies.BtnImport.clicked();
    test::DrainEvents();
    EXPECT_EQ(Names(cookies.Listed()), (std::vector<std::string>{"theme", "sid", "lang"})) << name;
  }
  // Still the one box from the bad file: an import that succeeds shows none.
  EXPECT_EQ(test::MessageBoxes().size(), 1u);

  // The engine's refusal is said.
  sites_.failure = "refused";
  // The store now fails its calls, and the box must repeat the store's own words after the colon.
  cookies.BtnClearAll.clicked();
  test::DrainEvents();
  ASSERT_EQ(test::MessageBoxes().size(), 2u);
  EXPECT_EQ(test::MessageBoxes()[1].text, "无法清除 cookie：refused");
}

}  // namespace
