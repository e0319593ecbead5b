/*
 * Carries one engine download from its first signal to a single closing event: Finished, Failed or
 * Cancelled. It starts in Asking, SaveTo moves it to Running, and whatever closes it sets Ended
 * first, so that later engine signals find nothing left to report. The object owns itself through
 * self_ until the engine asks for a destination; from then on the receiver's shared pointer keeps
 * it alive, and dropping the last one cancels an unfinished download.
 */
#include "browser/webkit/EngineDownload.h"

#include "browser/GlibOwners.h"
#include "browser/Guard.h"
#include "browser/SuggestedName.h"

#include <glib/gstdio.h>

#include <memory>
#include <utility>

namespace browser::webkit {

void EngineDownload::Follow(WebKitDownload* download, Named named) {
  auto followed = std::make_shared<EngineDownload>(download);
  followed->named_ = std::move(named);
  // A deliberate cycle: nobody else holds the object yet, and without this it would be destroyed
  // on return. DecideDestination or DownloadFinished breaks it.
  followed->self_ = followed;
}

EngineDownload::EngineDownload(WebKitDownload* download)
    : download_(GObjectRef<WebKitDownload>::Share(download)) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  url_ = uri ? uri : "";
  g_signal_connect(download, "decide-destination", G_CALLBACK(&EngineDownload::DecideDestination),
                   this);
  g_signal_connect(download, "created-destination", G_CALLBACK(&EngineDownload::CreatedDestination),
                   this);
  g_signal_connect(download, "received-data", G_CALLBACK(&EngineDownload::ReceivedData), this);
  g_signal_connect(download, "failed", G_CALLBACK(&EngineDownload::DownloadFailed), this);
  g_signal_connect(download, "finished", G_CALLBACK(&EngineDownload::DownloadFinished), this);
}

EngineDownload::~EngineDownload() {
  // Comes before the cancel, whose signals would otherwise reach an object that is being
  // destroyed.
  g_signal_handlers_disconnect_by_data(download_.get(), this);
  // Nobody follows it any more.
  if (stage_ != Stage::Ended) {
    webkit_download_cancel(download_.get());
    RemovePartialFile();
  }
}

void EngineDownload::SaveTo(const std::string& path) {
  if (stage_ != Stage::Asking) return;
  stage_ = Stage::Running;
  path_ = path;
  // The user was asked before a file there is replaced.
  webkit_download_set_allow_overwrite(download_.get(), TRUE);
  const GText uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  // The conversion fails for a path that is not absolute, for one. Ended is set before the cancel
  // so that the "finished" signal does not report a second outcome.
  if (!uri) {
    stage_ = Stage::Ended;
    webkit_download_cancel(download_.get());
    Raise(Failed, "无法保存到该位置：" + path);
    return;
  }
  webkit_download_set_destination(download_.get(), uri.get());
}

void EngineDownload::Cancel() {
  if (stage_ == Stage::Ended) return;
  // A handler of Cancelled may drop the last outside reference; this one keeps the object whole
  // until the function returns.
  const auto keep = shared_from_this();
  cancelling_ = true;
  stage_ = Stage::Ended;
  webkit_download_cancel(download_.get());
  RemovePartialFile();
  Raise(Cancelled);
}

void EngineDownload::RemovePartialFile() {
  // Only a file the engine reported as created is removed. If the user chose to replace an
  // existing file and the download stops before that, the old file stays.
  if (created_ && !path_.empty()) g_remove(path_.c_str());
  created_ = false;
}

gboolean EngineDownload::DecideDestination(WebKitDownload*, gchar* suggested, gpointer self) {
  auto* download = static_cast<EngineDownload*>(self);
  Guarded([&] {
    download->name_ = CleanSuggestedName(suggested ? suggested : "");
    // Both members are emptied before the call, so the handover happens once. If the receiver
    // keeps no copy, `taken` is the last reference, and the destructor cancels the download.
    auto taken = std::exchange(download->self_, nullptr);
    auto named = std::exchange(download->named_, nullptr);
    if (taken && named) named(taken);
  });
  return TRUE;  // answered by SaveTo or Cancel, later
}

void EngineDownload::CreatedDestination(WebKitDownload*, gchar*, gpointer self) {
  static_cast<EngineDownload*>(self)->created_ = true;
}

void EngineDownload::ReceivedData(WebKitDownload* engine, guint64, gpointer self) {
  auto* download = static_cast<EngineDownload*>(self);
  if (download->stage_ != Stage::Running) return;
  const guint64 received = webkit_download_get_received_data_length(engine);
  WebKitURIResponse* response = webkit_download_get_response(engine);
  // Zero stands for an unknown size, so handlers of Progress must not divide by it unchecked.
  const guint64 total = response ? webkit_uri_response_get_content_length(response) : 0;
  Guarded([&] {
    const auto keep = download->shared_from_this();
    Raise(download->Progress, received, total);
  });
}

void EngineDownload::DownloadFailed(WebKitDownload*, GError* error, gpointer self) {
  auto* download = static_cast<EngineDownload*>(self);
  // A cancel of ours has said so already; "finished" follows every failure.
  if (download->cancelling_ ||
      g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    return;
  }
  // Only noted here; DownloadFinished raises the event, which keeps the report to one place.
  download->failure_ = error && error->message ? error->message : "下载失败";
}

void EngineDownload::DownloadFinished(WebKitDownload*, gpointer self) {
  auto* download = static_cast<EngineDownload*>(self);
  if (download->stage_ == Stage::Ended) return;
  const bool asking = download->stage_ == Stage::Asking;
  download->stage_ = Stage::Ended;
  Guarded([&] {
    // When the download ends before a destination was asked for, self_ is still set; clearing it
    // leaves `keep` as the owner, and the object goes at the end of this block.
    const auto keep = download->self_ ? download->self_ : download->shared_from_this();
    download->self_ = nullptr;
    // Tested first, since a failure can come in either stage and must not pass for a cancel or a
    // finished file.
    if (!download->failure_.empty()) {
      download->RemovePartialFile();
      Raise(download->Failed, download->failure_);
    } else if (asking) {
      // Ended before anyone was asked: there is nothing to save.
      Raise(download->Cancelled);
    } else {
      Raise(download->Finished, download->path_);
    }
  });
}

}  // namespace browser::webkit
