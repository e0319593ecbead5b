// browser::Download over one WebKitDownload: the engine's network process writes the file as
// it arrives; this follows it and answers the engine's question of where it goes.
#pragma once

#include "browser/FileDownload.h"
#include "browser/webkit/GObjectRef.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

namespace browser::webkit {

class EngineDownload final : public Download, public std::enable_shared_from_this<EngineDownload> {
 public:
  using Named = std::function<void(const std::shared_ptr<EngineDownload>& download)>;

  // Follows the engine's download from its start. The engine asks where it goes once it knows
  // the suggested name; `named` is handed the download then, once, and takes it over: until
  // then it keeps itself.
  static void Follow(WebKitDownload* download, Named named);
  ~EngineDownload() override;

  std::string SuggestedName() const override { return name_; }
  std::string Url() const override { return url_; }
  void SaveTo(const std::string& path) override;
  void Cancel() override;
  // The view it came from, while that is there.
  WebKitWebView* View() const { return webkit_download_get_web_view(download_.get()); }

  explicit EngineDownload(WebKitDownload* download);  // through Follow

 private:
  enum class Stage { Asking, Running, Ended };

  // Engine signals.
  static gboolean DecideDestination(WebKitDownload* download, gchar* suggested, gpointer self);
  static void CreatedDestination(WebKitDownload* download, gchar* destination, gpointer self);
  static void ReceivedData(WebKitDownload* download, guint64 length, gpointer self);
  static void DownloadFailed(WebKitDownload* download, GError* error, gpointer self);
  static void DownloadFinished(WebKitDownload* download, gpointer self);

  // Removes what the engine wrote of a download that did not end whole.
  void RemovePartialFile();

  GObjectRef<WebKitDownload> download_;
  std::shared_ptr<EngineDownload> self_;  // until `named_` has taken it
  Named named_;
  std::string name_;
  std::string url_;
  std::string path_;      // where the user chose
  bool created_ = false;  // the engine has made the file at path_
  bool cancelling_ = false;
  Stage stage_ = Stage::Asking;
  std::string failure_;  // the engine's reason, once it failed
};

}  // namespace browser::webkit
