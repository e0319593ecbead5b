// The network log's requests, its timing read, the log saved where the user chose with or
// without the response bodies, and the files of the folder for them.
#include "browser/webkit/NetworkLogKeeper.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"
#include "browser/webkit/PageResources.h"

#include <glibmm/main.h>

#include <algorithm>
#include <iostream>

namespace browser::webkit {

namespace {

// How long a page that is going may take to give its last timing before its file is written.
constexpr unsigned kLastTimingMs = 1000;

// Bodies are asked for one at a time, so that no more than a file holds is ever in memory.
struct BodyCall {
  std::shared_ptr<WeakBrowser> link;
  std::string path;
  Browser::SaveDone done;
  NetworkLog log;
  std::map<std::uint64_t, GObjectRef<WebKitWebResource>> resources;
  std::vector<HarBody> bodies;
  std::size_t kept = 0;  // bytes of the bodies so far
  HarMaker maker;
};

void SaveNow(const std::string& path, const std::string& text, const Browser::SaveDone& done) {
  std::optional<std::string> error;
  try {
    WriteHarFile(path, text);
  } catch (const Error& failure) {
    error = failure.what();
  }
  if (done) done(error);
}

void NextBody(std::unique_ptr<BodyCall> call);

void BodyRead(GObject* resource, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyCall> call(static_cast<BodyCall*>(data));
  GErrorOwner error;
  gsize length = 0;
  GText bytes(reinterpret_cast<char*>(webkit_web_resource_get_data_finish(
      WEBKIT_WEB_RESOURCE(resource), result, &length, error.Out())));
  HarBody& body = call->bodies.back();
  if (bytes) {
    body.data = std::string(bytes.get(), length);
    call->kept += length;
  } else {
    body.missing = error && error->message ? error->message : "引擎未保留";
  }
  Guarded([&] { NextBody(std::move(call)); });
}

void NextBody(std::unique_ptr<BodyCall> call) {
  const auto& entries = call->log.Entries();
  while (call->bodies.size() < entries.size()) {
    const std::size_t i = call->bodies.size();
    const NetworkEntry& entry = entries[i];
    call->bodies.emplace_back();
    HarBody& body = call->bodies.back();
    // A redirect's answer and a failure have no body to keep.
    if (!entry.redirect_url.empty() || entry.error) continue;
    if (!entry.ended) {
      body.missing = "请求尚未结束";
      continue;
    }
    if (call->kept >= kHarBodyBytes) {
      body.missing = "文件中的响应内容已达 10 MB";
      continue;
    }
    const auto resource = call->resources.find(entry.resource);
    if (resource == call->resources.end() || !call->link->browser) {
      body.missing = "引擎未保留";
      continue;
    }
    WebKitWebResource* held = resource->second.get();
    webkit_web_resource_get_data(held, nullptr, &BodyRead, call.release());
    return;
  }
  if (!call->link->browser) return;
  SaveNow(call->path, HarText(call->log, call->maker, &call->bodies), call->done);
}

}  // namespace

NetworkLogKeeper::NetworkLogKeeper(Control control) : control_(std::move(control)) {
  control_.maker.engine = "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                          std::to_string(webkit_get_minor_version()) + "." +
                          std::to_string(webkit_get_micro_version());
}

NetworkLogKeeper::~NetworkLogKeeper() {
  for (auto& deadline : deadlines_) deadline.second.disconnect();
}

void NetworkLogKeeper::WriteFiles() {
  if (control_.folder) pages_.WriteFiles();
}

void NetworkLogKeeper::LoadStarted(const std::string& url, bool error_page_loading) {
  if (!control_.kept) return;
  const auto file = pages_.LoadStarted(url, error_page_loading, NetworkLog::WallClock::now(),
                                       control_.shown_title());
  if (error_page_loading) return;
  resources_.clear();
  if (file) WriteFile(*file);
}

void NetworkLogKeeper::Committed(const std::optional<std::string>& uri, bool error_page_loading) {
  if (control_.kept) pages_.Committed(uri, error_page_loading);
}

void NetworkLogKeeper::LoadComplete() {
  // Files are written when the page goes, when it may no longer answer: its timing is read now.
  if (!control_.kept) return;
  if (const auto read = pages_.LoadComplete()) ReadTiming(*read);
}

bool NetworkLogKeeper::Logs(const std::string& url) const {
  return pages_.Logs(url, control_.error_page_loading());
}

EntryTicket NetworkLogKeeper::RequestStarted(WebKitWebResource* resource, const std::string& method,
                                             const std::string& url, NetworkHeaders headers,
                                             bool document) {
  const EntryTicket ticket =
      pages_.Log().RequestStarted(method, url, std::move(headers), document,
                                  NetworkLog::WallClock::now(), NetworkLog::Clock::now());
  if (ticket.entry != NetworkLog::kNoEntry) {
    resources_.emplace(ticket.resource, GObjectRef<WebKitWebResource>::Share(resource));
  }
  return ticket;
}

void NetworkLogKeeper::RequestSent(const EntryTicket& ticket, NetworkHeaders headers) {
  pages_.Log().RequestSent(ticket, std::move(headers));
}

EntryTicket NetworkLogKeeper::Redirected(const EntryTicket& ticket, NetworkResponse redirect,
                                         const std::string& method, const std::string& url,
                                         NetworkHeaders headers) {
  return pages_.Log().Redirected(ticket, std::move(redirect), method, url, std::move(headers),
                                 NetworkLog::WallClock::now(), NetworkLog::Clock::now());
}

void NetworkLogKeeper::Responded(const EntryTicket& ticket, NetworkResponse response) {
  pages_.Log().Responded(ticket, std::move(response));
}

void NetworkLogKeeper::Ended(const EntryTicket& ticket, std::optional<std::string> error) {
  pages_.Log().Ended(ticket, std::move(error), NetworkLog::Clock::now());
}

std::string NetworkLogKeeper::FileName() const {
  const NetworkPage& page = pages_.Log().Page();
  return HarFileName(page.url, page.started);
}

void NetworkLogKeeper::ReadTiming(const LogRead& read, std::function<void()> then) {
  control_.timing.ReadTiming(false, true,
                             [this, read, then = std::move(then)](const TimingAnswer& answer) {
                               if (answer.log) pages_.Answered(read, *answer.log);
                               if (then) then();
                             });
}

void NetworkLogKeeper::Save(const std::string& path, bool bodies, Browser::SaveDone done) {
  auto then = [this, path, bodies, done = std::move(done)] {
    if (!bodies) {
      SaveNow(path, HarText(pages_.Log(), control_.maker), done);
      return;
    }
    auto call = std::make_unique<BodyCall>();
    call->link = control_.link;
    call->path = path;
    call->done = done;
    call->log = pages_.Log();
    call->resources = resources_;
    call->maker = control_.maker;
    NextBody(std::move(call));
  };
  if (const auto read = pages_.SaveAsked(control_.shown_title())) {
    ReadTiming(*read, std::move(then));
    return;
  }
  // Nothing to read: the page's document is not shown (yet).
  auto link = control_.link;
  Glib::signal_idle().connect_once([link, then = std::move(then)] {
    if (link->browser) Guarded([&] { then(); });
  });
}

void NetworkLogKeeper::WriteFile(const LogFile& file) {
  const std::uint64_t number = file.number;
  if (!file.read) {
    FileDue(number, false);
    return;
  }
  deadlines_.emplace_back(number, Glib::signal_timeout().connect(
                                      [this, number] {
                                        Guarded([&] { FileDue(number, false); });
                                        return false;
                                      },
                                      kLastTimingMs));
  ReadTiming(LogRead{0, number}, [this, number] { FileDue(number, true); });
}

void NetworkLogKeeper::FileDue(std::uint64_t number, bool answered) {
  const auto deadline = std::ranges::find(deadlines_, number, &Deadline::first);
  if (deadline != deadlines_.end()) {
    // A deadline that has come goes by itself.
    if (answered) deadline->second.disconnect();
    deadlines_.erase(deadline);
  }
  if (const auto log = pages_.Take(number)) Write(*log, true);
}

void NetworkLogKeeper::Write(const NetworkLog& log, bool tell) {
  if (!control_.folder) return;
  try {
    WriteNewHarFile(*control_.folder, HarFileName(log.Page().url, log.Page().started),
                    HarText(log, control_.maker));
  } catch (const Error& failure) {
    const std::string reason = std::string("无法写入网络日志：") + failure.what();
    std::cerr << control_.maker.creator << "：" << reason << "\n";
    if (tell) control_.not_written(reason);
  }
}

void NetworkLogKeeper::WriteAtEnd() {
  for (auto& deadline : deadlines_) deadline.second.disconnect();
  deadlines_.clear();
  for (const NetworkLog& log : pages_.AtEnd(control_.shown_title())) Write(log, false);
}

}  // namespace browser::webkit
