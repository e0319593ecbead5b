// The window "Cookie 与存储": every cookie of the run in a table that follows the engine's changes,
// with a filter, delete, clear, export and import, and below it the sites that hold other
// storage, each with a button that clears it. Not modal; one at a time for the run.
#pragma once

#include "browser/SiteData.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

// "2026-12-19 17:05:52" in local time, or "会话" for a session cookie.
std::string ExpiryText(const std::optional<std::int64_t>& expiry);
// Whether the filter's text is in the cookie's name, value or domain, letter case aside.
bool CookieMatches(const browser::Cookie& cookie, const std::string& filter);

class CookieWindow : public Gtk::Window {
 public:
  // Shows what `sites` holds; `sites` must outlive the window.
  CookieWindow(Gtk::Window* owner, browser::SiteData& sites);
  ~CookieWindow() override;

  // Controls.
  Gtk::Box Client{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box FilterBar{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label FilterLabel{"筛选(_T)：", true};
  Gtk::SearchEntry EdtFilter;
  Gtk::ScrolledWindow CookieScroller;
  Gtk::TreeView CookieList;
  Gtk::Box CookieButtons{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button BtnDelete{"删除(_D)", true};
  Gtk::Button BtnClearAll{"全部清除(_A)", true};
  Gtk::Button BtnExport{"导出(_E)...", true};
  Gtk::Button BtnImport{"导入(_I)...", true};
  Gtk::Label StorageTitle{"站点存储（本地存储、会话存储、IndexedDB、Service Worker、缓存）"};
  Gtk::ScrolledWindow StorageScroller;
  // The list's placeholder; declared first, so that the list lets go of it before it goes.
  Gtk::Label StorageEmpty{"没有站点存储数据"};
  Gtk::ListBox StorageList;

  // Handlers.
  void SitesCookiesChanged();
  void EdtFilterChange();
  void BtnDeleteClick();
  void BtnClearAllClick();
  void BtnExportClick();
  void BtnImportClick();
  void BtnClearSiteClick(const std::string& site);

  // What the table holds now, in its order, and the rows the filter lets through.
  const std::vector<browser::Cookie>& Listed() const { return cookies_; }
  std::vector<browser::Cookie> Shown() const;
  // The storage list's sites, in its order.
  const std::vector<browser::StorageSite>& Sites() const { return storage_; }
  // Reads both lists again from the engine.
  void Reload();
  bool Shows(const browser::SiteData& sites) const { return &sites_ == &sites; }

 private:
  void BuildControls();
  void WireHandlers();
  void CookiesListed(std::vector<browser::Cookie> cookies);
  void StorageListed(std::vector<browser::StorageSite> sites);
  std::vector<browser::Cookie> Selected() const;
  // The engine's answer to a change the window asked for: a failure is shown, and both lists
  // are read again.
  browser::SiteData::Done Answered(const std::string& what);

  struct Columns : Gtk::TreeModelColumnRecord {
    Columns();
    Gtk::TreeModelColumn<int> index;  // into cookies_
    Gtk::TreeModelColumn<Glib::ustring> name, value, domain, path, expires, size, http_only, secure,
        same_site;
  };
  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Glib::RefPtr<Gtk::TreeModelFilter> filtered_;
  browser::SiteData& sites_;
  std::vector<browser::Cookie> cookies_;
  std::vector<browser::StorageSite> storage_;
  bool reload_due_ = false;
  sigc::connection changed_;
  // The engine's answers reach the window only while this lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows the run's one cookie window for `sites`, made now if there is none, and brings it up.
CookieWindow& ShowCookieWindow(Gtk::Window* owner, browser::SiteData& sites);
// The window open now, or none.
CookieWindow* OpenCookieWindow();
// Closes it if `owner` opened it: the window that holds the site data goes.
void CloseCookieWindowOf(const Gtk::Window* owner);

}  // namespace ui
