// The network log of a view's control: each request of the page shown, as the page's watcher
// records it, with the engine's resource kept for its body; the page's timing read into it; the
// log saved where the user chose, with or without the response bodies; and the files of the
// folder for them, whose pages and times the log's pages decide. The files' text is made and
// written on the writer's worker, off the main loop. NetworkLogKeeper.cpp keeps the
// log and its files; WebKitBrowserNetworkLogFiles.cpp saves it where the user chose.
#pragma once

#include "browser/Browser.h"
#include "browser/HarFile.h"
#include "browser/HarWriter.h"
#include "browser/NetworkLogPages.h"
#include "browser/webkit/GObjectRef.h"
#include "browser/webkit/WebKitDocument.h"

#include <sigc++/connection.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace browser::webkit {

class PageResources;

class NetworkLogKeeper {
 public:
  // What the control lends the log.
  struct Control {
    bool kept = true;                             // the control keeps a network log
    std::shared_ptr<WeakBrowser> link;            // whether the control is still there
    PageResources& timing;                        // reads the page's timing
    HarMaker maker;                               // who writes the files
    std::optional<std::filesystem::path> folder;  // for a file of each page's, if any
    // The failed load's error page is being loaded.
    std::function<bool()> error_page_loading;
    // The title of the document shown, if one is.
    std::function<std::optional<std::string>()> shown_title;
    // Raises NetworkLogNotWritten.
    std::function<void(const std::string& reason)> not_written;
  };

  explicit NetworkLogKeeper(Control control);
  ~NetworkLogKeeper();
  NetworkLogKeeper(const NetworkLogKeeper&) = delete;
  NetworkLogKeeper& operator=(const NetworkLogKeeper&) = delete;

  // Each top-level page's log goes into the folder, if there is one.
  void WriteFiles();
  // The top-level load's steps; `error_page_loading` as the failed loads have it then.
  void LoadStarted(const std::string& url, bool error_page_loading);
  void Committed(const std::optional<std::string>& uri, bool error_page_loading);
  void LoadComplete();
  void Save(const std::string& path, bool bodies, Browser::SaveDone done);
  std::string FileName() const;
  // The files still to write, handed to the writer, and every file waited for: the control goes.
  void WriteAtEnd();

  // The page's requests, as the watcher records them.
  bool Logs(const std::string& url) const;
  EntryTicket RequestStarted(WebKitWebResource* resource, const std::string& method,
                             const std::string& url, NetworkHeaders headers, bool document);
  void RequestSent(const EntryTicket& ticket, NetworkHeaders headers);
  EntryTicket Redirected(const EntryTicket& ticket, NetworkResponse redirect,
                         const std::string& method, const std::string& url, NetworkHeaders headers);
  void Responded(const EntryTicket& ticket, NetworkResponse response);
  void Ended(const EntryTicket& ticket, std::optional<std::string> error);
  // A request that the content blockers stopped before it left (never one of the watcher's):
  // an entry of its own that ends as it begins, without an answer.
  void Blocked(const std::string& url, bool document);

 private:
  // Reads the page's timing into the shown page's log, or into the log of a page that is going
  // while its document is still shown; `then` follows the answer.
  void ReadTiming(const LogRead& read, std::function<void()> then = {});
  // The file of a page that goes: written now, or once its last timing has been read or has
  // not come in time.
  void WriteFile(const LogFile& file);
  // The file's last timing has come (`answered`) or its deadline has: it is written now, if it
  // has not been.
  void FileDue(std::uint64_t number, bool answered);
  // Handed to the writer; a failure is said on standard error and, when `tell`, raised.
  void Write(NetworkLog log, bool tell);

  Control control_;
  NetworkLogPages pages_;
  // The engine's resource of each of the log's resources, for their bodies.
  std::map<std::uint64_t, GObjectRef<WebKitWebResource>> resources_;
  // The deadlines of the files whose last timing is being read.
  using Deadline = std::pair<std::uint64_t, sigc::connection>;
  std::vector<Deadline> deadlines_;
  // Makes and writes the files off the main thread; the last member, so that it waits for them
  // before the rest goes.
  HarWriter writer_;
};

}  // namespace browser::webkit
