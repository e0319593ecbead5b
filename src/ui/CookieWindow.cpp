/*
 * Shows the cookies and site storage of one SiteData in a single window that a static slot owns.
 * Reload asks for both lists; CookiesListed and StorageListed take the answers, keep them in
 * cookies_ and storage_ and rebuild the rows. Table rows carry only an index into cookies_, which
 * the filter, Shown and Selected use to get back to the cookie. The buttons ask SiteData for a
 * change, and Answered reads everything again afterwards. Callbacks that use the window hold a
 * weak pointer to alive_ and test it first, because an answer may come after the window is gone.
 */
#include "ui/CookieWindow.h"

#include "browser/CookieFile.h"
#include "browser/Error.h"
#include "browser/GlibOwners.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/SaveQuestion.h"

#include <atkmm/object.h>
#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>
#include <tuple>
#include <utility>

namespace ui {
namespace {

// Holds the one window, and is null while none is open. The functions below reach the window
// through this slot.
std::unique_ptr<CookieWindow>& Open() {
  static std::unique_ptr<CookieWindow> open;
  return open;
}

// Takes the window out; it is destroyed after the handler that closed it.
void Retire() {
  // The slot is empty from here on, so a new window can be made before the old one is destroyed.
  // Ownership is shared because the functor given to the idle signal must be copyable, which a
  // unique_ptr capture would prevent.
  std::shared_ptr<CookieWindow> closing(std::move(Open()));
  if (!closing) return;
  closing->hide();
  // The empty lambda exists for its capture: it holds the last reference until the main loop is
  // idle. Destroying the window here would pull it away under the signal handler that is still
  // running.
  Glib::signal_idle().connect_once([closing] {});
}

// The accessible name is set apart from the id, so that a screen reader gets plain text without
// the mnemonic letter of the button's label.
void Name(Gtk::Widget& control, const char* id, const std::string& name) {
  NameControl(control, id);
  control.get_accessible()->set_name(name);
}

// Case folding by GLib covers letters beyond ASCII. The result is for comparing, not for showing.
std::string Folded(const std::string& text) {
  const browser::GText folded(g_utf8_casefold(text.c_str(), -1));
  return folded ? folded.get() : text;
}

// The tuple holds references into the cookie, so it must not outlive it. It serves as sort order
// and as identity: two cookies with equal domain, name and path count as the same one, whatever
// their values.
auto Key(const browser::Cookie& cookie) {
  return std::tie(cookie.domain, cookie.name, cookie.path);
}

}  // namespace

std::string ExpiryText(const std::optional<std::int64_t>& expiry) {
  if (!expiry) return "会话";
  GDateTime* time = g_date_time_new_from_unix_local(*expiry);
  // GLib gives null for a time outside the years it can represent; the raw number of seconds is
  // shown then.
  if (!time) return std::to_string(*expiry);
  const browser::GText text(g_date_time_format(time, "%Y-%m-%d %H:%M:%S"));
  g_date_time_unref(time);
  return text ? text.get() : std::to_string(*expiry);
}

bool CookieMatches(const browser::Cookie& cookie, const std::string& filter) {
  if (filter.empty()) return true;
  const std::string wanted = Folded(filter);
  for (const std::string* field : {&cookie.name, &cookie.value, &cookie.domain}) {
    if (Folded(*field).find(wanted) != std::string::npos) return true;
  }
  return false;
}

// A column must be added to the record before a store is created from it. The columns_ member is
// built before BuildControls runs, which keeps that order.
CookieWindow::Columns::Columns() {
  add(index);
  for (auto* column :
       {&name, &value, &domain, &path, &expires, &size, &http_only, &secure, &same_site}) {
    add(*column);
  }
}

// The handlers need the controls and models to exist, and listening starts before the first read,
// so a change during that read leads to another one.
CookieWindow::CookieWindow(Gtk::Window* owner, browser::SiteData& sites) : sites_(sites) {
  if (owner) set_transient_for(*owner);
  BuildControls();
  WireHandlers();
  Reload();
}

CookieWindow::~CookieWindow() {
  // The SiteData outlives the window, so its signal must stop calling in before the members are
  // destroyed.
  changed_.disconnect();
}

void CookieWindow::BuildControls() {
  set_title("Cookie 与存储");
  set_default_size(900, 560);
  set_modal(false);
  store_ = Gtk::ListStore::create(columns_);
  filtered_ = Gtk::TreeModelFilter::create(store_);
  // Called for a row whenever the filter judges it. The range check is needed because
  // CookiesListed replaces cookies_ before it clears the store: with 3 new cookies, an old row
  // with index 5 must be hidden, not looked up.
  filtered_->set_visible_func([this](const Gtk::TreeModel::const_iterator& row) {
    const int index = (*row)[columns_.index];
    return index >= 0 && static_cast<std::size_t>(index) < cookies_.size() &&
           CookieMatches(cookies_[index], EdtFilter.get_text());
  });
  CookieList.set_model(filtered_);
  const std::pair<const char*, Gtk::TreeModelColumn<Glib::ustring>*> headings[] = {
      {"名称", &columns_.name},          {"值", &columns_.value},
      {"域", &columns_.domain},          {"路径", &columns_.path},
      {"过期", &columns_.expires},       {"大小", &columns_.size},
      {"HttpOnly", &columns_.http_only}, {"Secure", &columns_.secure},
      {"SameSite", &columns_.same_site}};
  for (const auto& [heading, column] : headings) {
    CookieList.append_column(heading, *column);
    Gtk::TreeViewColumn* shown = CookieList.get_column(CookieList.get_n_columns() - 1);
    shown->set_resizable(true);
    shown->set_sort_column(*column);
    // The page's text as it is: long values are cut in the table, whole in the file.
    if (column == &columns_.value) shown->set_max_width(260);
  }
  CookieList.get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
  CookieList.set_search_column(columns_.name);
  CookieScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  CookieScroller.set_shadow_type(Gtk::SHADOW_IN);
  CookieScroller.add(CookieList);

  FilterLabel.set_mnemonic_widget(EdtFilter);
  EdtFilter.set_hexpand(true);
  FilterBar.set_spacing(6);
  FilterBar.pack_start(FilterLabel, Gtk::PACK_SHRINK);
  FilterBar.pack_start(EdtFilter, Gtk::PACK_EXPAND_WIDGET);

  CookieButtons.set_spacing(6);
  for (Gtk::Button* button : {&BtnDelete, &BtnClearAll}) {
    CookieButtons.pack_start(*button, Gtk::PACK_SHRINK);
  }
  // Packing from the end fills from the right, so import stands at the far right and export to its
  // left.
  for (Gtk::Button* button : {&BtnImport, &BtnExport}) {
    CookieButtons.pack_end(*button, Gtk::PACK_SHRINK);
  }
  // Nothing is selected yet; the selection handler in WireHandlers switches the button from here
  // on.
  BtnDelete.set_sensitive(false);

  StorageTitle.set_halign(Gtk::ALIGN_START);
  StorageList.set_selection_mode(Gtk::SELECTION_NONE);
  StorageList.set_placeholder(StorageEmpty);
  // The placeholder is not one of the list's rows, so the show_all at the end does not reach it.
  StorageEmpty.show();
  StorageScroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  StorageScroller.set_shadow_type(Gtk::SHADOW_IN);
  // A width of -1 leaves the width to the content; only the height gets a minimum.
  StorageScroller.set_size_request(-1, 140);
  StorageScroller.add(StorageList);

  Client.set_spacing(6);
  Client.set_border_width(8);
  Client.pack_start(FilterBar, Gtk::PACK_SHRINK);
  Client.pack_start(CookieScroller, Gtk::PACK_EXPAND_WIDGET);
  Client.pack_start(CookieButtons, Gtk::PACK_SHRINK);
  Client.pack_start(StorageTitle, Gtk::PACK_SHRINK);
  Client.pack_start(StorageScroller, Gtk::PACK_SHRINK);
  add(Client);

  Name(EdtFilter, "EdtFilter", "筛选");
  Name(CookieList, "CookieList", "Cookie");
  Name(BtnDelete, "BtnDelete", "删除");
  Name(BtnClearAll, "BtnClearAll", "全部清除");
  Name(BtnExport, "BtnExport", "导出...");
  Name(BtnImport, "BtnImport", "导入...");
  Name(StorageList, "StorageList", "站点存储");
  // Shows the content but not the window itself, which ShowCookieWindow presents.
  Client.show_all();
}

void CookieWindow::WireHandlers() {
  changed_ =
      sites_.CookiesChanged.connect(sigc::mem_fun(*this, &CookieWindow::SitesCookiesChanged));
  EdtFilter.signal_changed().connect(sigc::mem_fun(*this, &CookieWindow::EdtFilterChange));
  CookieList.get_selection()->signal_changed().connect(
      [this] { BtnDelete.set_sensitive(CookieList.get_selection()->count_selected_rows() > 0); });
  BtnDelete.signal_clicked().connect(sigc::mem_fun(*this, &CookieWindow::BtnDeleteClick));
  BtnClearAll.signal_clicked().connect(sigc::mem_fun(*this, &CookieWindow::BtnClearAllClick));
  BtnExport.signal_clicked().connect(sigc::mem_fun(*this, &CookieWindow::BtnExportClick));
  BtnImport.signal_clicked().connect(sigc::mem_fun(*this, &CookieWindow::BtnImportClick));
  // Returning true keeps GTK from destroying the window itself; Retire hides it and leaves the
  // destruction to its owner.
  signal_delete_event().connect([](GdkEventAny*) {
    Retire();
    return true;
  });
}

void CookieWindow::Reload() {
  // The callbacks capture a weak pointer, so a pending answer does not keep alive_ going. Once the
  // window is destroyed the pointer has expired, and `this` is not touched.
  std::weak_ptr<bool> alive = alive_;
  sites_.Cookies([this, alive](std::vector<browser::Cookie> cookies) {
    if (!alive.expired()) CookiesListed(std::move(cookies));
  });
  sites_.StorageSites([this, alive](std::vector<browser::StorageSite> sites) {
    if (!alive.expired()) StorageListed(std::move(sites));
  });
}

void CookieWindow::SitesCookiesChanged() {
  // A page that sets many cookies at once is read once for them all.
  if (reload_due_) return;
  // Twenty signals before the loop is idle give one Reload. The flag is cleared before that
  // Reload, so a change that comes during it schedules the next.
  reload_due_ = true;
  std::weak_ptr<bool> alive = alive_;
  Glib::signal_idle().connect_once([this, alive] {
    if (alive.expired()) return;
    reload_due_ = false;
    Reload();
  });
}

void CookieWindow::CookiesListed(std::vector<browser::Cookie> cookies) {
  // Must come before cookies_ is replaced: the selected rows hold indexes into the old list.
  const std::vector<browser::Cookie> selected = Selected();
  // Sorting by key keeps rows in the same order from one read to the next, whatever order the
  // engine answers in.
  std::ranges::sort(cookies, [](const auto& a, const auto& b) { return Key(a) < Key(b); });
  cookies_ = std::move(cookies);
  store_->clear();
  for (std::size_t i = 0; i < cookies_.size(); ++i) {
    const browser::Cookie& cookie = cookies_[i];
    Gtk::TreeModel::Row row = *store_->append();
    // The link from row to cookie. It holds only while cookies_ is unchanged, so store and list
    // are always rebuilt together.
    row[columns_.index] = static_cast<int>(i);
    row[columns_.name] = cookie.name;
    row[columns_.value] = cookie.value;
    row[columns_.domain] = cookie.domain;
    row[columns_.path] = cookie.path;
    row[columns_.expires] = ExpiryText(cookie.expiry);
    // Bytes, not characters: the name "sid" with the value "abc123" gives 9.
    row[columns_.size] = std::to_string(cookie.name.size() + cookie.value.size());
    row[columns_.http_only] = cookie.http_only ? "✓" : "";
    row[columns_.secure] = cookie.secure ? "✓" : "";
    row[columns_.same_site] = browser::SameSiteName(cookie.same_site);
  }
  // What was selected stays selected where it is still there.
  for (const auto& row : filtered_->children()) {
    const browser::Cookie& cookie = cookies_[static_cast<int>(row[columns_.index])];
    // Compared by key, so a cookie whose value has just changed stays selected. Only rows that
    // pass the filter are gone through, as the view knows no others.
    if (std::ranges::any_of(selected, [&](const auto& s) { return Key(s) == Key(cookie); })) {
      CookieList.get_selection()->select(row);
    }
  }
}

void CookieWindow::StorageListed(std::vector<browser::StorageSite> sites) {
  std::ranges::sort(sites, {}, &browser::StorageSite::name);
  storage_ = std::move(sites);
  // Managed rows: taken out, they are destroyed.
  for (Gtk::Widget* row : StorageList.get_children()) StorageList.remove(*row);
  constexpr std::pair<unsigned, const char*> kKinds[] = {
      {browser::kLocalStorage, "本地存储"},
      {browser::kSessionStorage, "会话存储"},
      {browser::kIndexedDb, "IndexedDB"},
      {browser::kServiceWorkers, "Service Worker"},
      {browser::kCaches, "缓存"}};
  for (const browser::StorageSite& site : storage_) {
    std::string kinds;
    for (const auto& [kind, text] : kKinds) {
      // `kinds` is a set of bits, and the table's order decides the order of the text. A site with
      // kLocalStorage and kCaches set reads "本地存储、缓存"; the separator is put only before the second
      // and later names.
      if (site.kinds & kind) kinds += (kinds.empty() ? "" : "、") + std::string(text);
    }
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* name = Gtk::make_managed<Gtk::Label>(site.name);
    auto* what = Gtk::make_managed<Gtk::Label>(kinds);
    auto* clear = Gtk::make_managed<Gtk::Button>("清除");
    name->set_halign(Gtk::ALIGN_START);
    name->set_width_chars(28);
    name->set_xalign(0);
    what->set_halign(Gtk::ALIGN_START);
    line->set_border_width(2);
    line->pack_start(*name, Gtk::PACK_SHRINK);
    line->pack_start(*what, Gtk::PACK_EXPAND_WIDGET);
    line->pack_end(*clear, Gtk::PACK_SHRINK);
    clear->get_accessible()->set_name("清除 " + site.name + " 的存储");
    // The handler keeps its own copy of the name, because `site` refers into storage_, which the
    // next answer replaces.
    clear->signal_clicked().connect([this, name = site.name] { BtnClearSiteClick(name); });
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->add(*line);
    row->get_accessible()->set_name(site.name + "：" + kinds);
    // Rows are made after the window's own show_all, so each has to be shown here.
    row->show_all();
    StorageList.append(*row);
  }
}

// Walks the filter's model, which gives the rows in table order. The index needs no check here,
// since the filter hides rows whose index is out of range.
std::vector<browser::Cookie> CookieWindow::Shown() const {
  std::vector<browser::Cookie> shown;
  for (const auto& row : filtered_->children()) {
    shown.push_back(cookies_[static_cast<int>(row[columns_.index])]);
  }
  return shown;
}

// The selection's paths belong to filtered_, the view's model. Looked up in store_, they would
// name other rows as soon as the filter hides something. The result is copies, which stay valid
// when cookies_ is replaced.
std::vector<browser::Cookie> CookieWindow::Selected() const {
  std::vector<browser::Cookie> selected;
  for (const Gtk::TreeModel::Path& path : CookieList.get_selection()->get_selected_rows()) {
    const auto row = filtered_->get_iter(path);
    const int index = (*row)[columns_.index];
    if (index >= 0 && static_cast<std::size_t>(index) < cookies_.size()) {
      selected.push_back(cookies_[index]);
    }
  }
  return selected;
}

// Judges the rows again with the new text; nothing is read from the engine.
void CookieWindow::EdtFilterChange() {
  filtered_->refilter();
}

// Builds the callback for one request, with its own copy of the text. Reload runs after a failure
// too, so that the lists show what the engine really holds.
browser::SiteData::Done CookieWindow::Answered(const std::string& what) {
  std::weak_ptr<bool> alive = alive_;
  return [this, alive, what](const std::optional<std::string>& error) {
    if (alive.expired()) return;
    if (error) MessageBox(this, what + "：" + *error, "错误", MessageIcon::Warning);
    Reload();
  };
}

void CookieWindow::BtnDeleteClick() {
  const auto selected = Selected();
  if (!selected.empty()) sites_.DeleteCookies(selected, Answered("无法删除 cookie"));
}

// Neither the filter nor the selection plays a part: the request names no cookies.
void CookieWindow::BtnClearAllClick() {
  sites_.ClearCookies(Answered("无法清除 cookie"));
}

void CookieWindow::BtnClearSiteClick(const std::string& site) {
  sites_.ClearSite(site, Answered("无法清除 " + site + " 的存储"));
}

// The callback gets a copy of the list as it is when the question is asked, so a Reload in the
// meantime does not alter what is written. It uses nothing of the window and therefore needs no
// alive_ test.
void CookieWindow::BtnExportClick() {
  // What the table holds, every domain's, whatever the filter shows.
  AskSavePath(this, "cookies.json",
              [cookies = cookies_](const std::optional<std::string>& path, Gtk::Window* owner) {
                if (!path) return;
                try {
                  browser::cookie_file::Save(*path, cookies);
                } catch (const browser::Error& error) {
                  MessageBox(owner, error.what(), "错误", MessageIcon::Warning);
                }
              });
}

// Unlike export, the callback needs the window for sites_ and Answered, so it stops if the window
// has gone. The file is read whole before AddCookies is called; a Read that throws returns before
// any cookie is handed over.
void CookieWindow::BtnImportClick() {
  std::weak_ptr<bool> alive = alive_;
  AskOpenPath(this, [this, alive](const std::optional<std::string>& path, Gtk::Window* owner) {
    if (!path || alive.expired()) return;
    std::vector<browser::Cookie> cookies;
    try {
      cookies = browser::cookie_file::Read(*path);
    } catch (const browser::Error& error) {
      // Nothing of a bad file is taken.
      MessageBox(owner, error.what(), "错误", MessageIcon::Warning);
      return;
    }
    sites_.AddCookies(cookies, Answered("无法导入 cookie"));
  });
}

// A window for another SiteData is retired and replaced; one for the same SiteData is only brought
// to the front. In that case `owner` is not used, and the window stays with its first owner.
CookieWindow& ShowCookieWindow(Gtk::Window* owner, browser::SiteData& sites) {
  if (Open() && !Open()->Shows(sites)) Retire();
  if (!Open()) Open() = std::make_unique<CookieWindow>(owner, sites);
  Open()->present();
  return *Open();
}

// The pointer is borrowed, and must not be kept past the window's closing.
CookieWindow* OpenCookieWindow() {
  return Open().get();
}

// Compares with the owner set in the constructor. A null `owner` matches a window that was made
// without one.
void CloseCookieWindowOf(const Gtk::Window* owner) {
  if (Open() && Open()->get_transient_for() == owner) Retire();
}

}  // namespace ui
