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
  HarWriter* writer = nullptr;  // the keeper's, there while the control is
  std::string path;
  Browser::SaveDone done;
  NetworkLog log;
  std::map<std::uint64_t, GObjectRef<WebKitWebResource>> resources;
  std::vector<HarBody> bodies;
  std::size_t kept = 0;  // bytes of the bodies so far
  HarMaker maker;
};

// The text is made and written on the writer's worker; `done` comes on the main loop.
void SaveNow(HarWriter& writer, const std::string& path, NetworkLog log, const HarMaker& maker,
             std::optional<std::vector<HarBody>> bodies, Browser::SaveDone done) {
  writer.Replace(path, std::move(log), maker, std::move(bodies),
                 [done = std::move(done)](const HarWriter::Outcome& outcome) {
                   if (done) done(outcome.error);
                 });
}

void NextBody(std::unique_ptr<BodyCall> call);

// The engine gives one zero byte where it holds no body (it holds none for the answers of the
// page's fetch() and XMLHttpRequest, of a subresource whose status is an error, and of a
// frame's document) and for an empty one: the entry's sizes tell which, where they are known.
HarBody BodyGiven(const guchar* data, gsize length, const NetworkEntry& entry) {
  const bool stand_in = data && length == 1 && data[0] == 0;
  const auto sized = [&](std::int64_t size) {
    return entry.content_size == size || entry.response.content_length == size;
  };
  if (!data || (stand_in && sized(0))) return {std::string(), ""};
  if (stand_in && !sized(1)) {
    return {std::nullopt, "引擎未保留（脚本请求的响应、出错的子资源和框架的文档，引擎都不留）"};
  }
  return {std::string(reinterpret_cast<const char*>(data), length), ""};
}

void BodyRead(GObject* resource, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyCall> call(static_cast<BodyCall*>(data));
  GErrorOwner error;
  gsize length = 0;
  const std::unique_ptr<guchar, GFree> bytes(webkit_web_resource_get_data_finish(
      WEBKIT_WEB_RESOURCE(resource), result, &length, error.Out()));
  HarBody& body = call->bodies.back();
  if (error) {
    body.missing = error->message ? error->message : "引擎未保留";
  } else {
    body = BodyGiven(bytes.get(), length, call->log.Entries()[call->bodies.size() - 1]);
    if (body.data) call->kept += body.data->size();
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
  SaveNow(*call->writer, call->path, std::move(call->log), call->maker, std::move(call->bodies),
          std::move(call->done));
}

}  // namespace

void NetworkLogKeeper::Save(const std::string& path, bool bodies, Browser::SaveDone done) {
  auto then = [this, path, bodies, done = std::move(done)] {
    if (!bodies) {
      SaveNow(writer_, path, pages_.Log(), control_.maker, std::nullopt, done);
      return;
    }
    auto call = std::make_unique<BodyCall>();
    call->link = control_.link;
    call->writer = &writer_;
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
