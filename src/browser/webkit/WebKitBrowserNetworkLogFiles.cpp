// The network log saved where the user chose, with or without the response bodies.
#include "browser/webkit/NetworkLogKeeper.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"

#include <glibmm/main.h>

namespace browser::webkit {

namespace {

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

}  // namespace browser::webkit
