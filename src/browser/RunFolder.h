// The folder where the engine keeps what pages store (cache, cookies, site storage) for one
// run: made new and empty when the run begins, removed with everything in it when it ends.
// A run that ends without its destructor (killed, as WebKitWebDriver ends a browser that is
// still there when its session goes, or crashed) has its folder removed by a small process
// that waits for this one to go; if that one went too, the next run removes it.
#pragma once

#include <filesystem>

namespace browser {

class RunFolder {
 public:
  // Makes `<base>/keshie-run-<pid>-XXXXXX`, readable by the user alone, after removing the
  // folders of this user's runs under `base` whose process has ended. Throws browser::Error
  // when it cannot be made.
  explicit RunFolder(const std::filesystem::path& base);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Removes the folders under `base` of this user's runs whose process has ended. Anything
  // else (another user's folder, a link, a running process's folder) stays.
  static void RemoveLeftovers(const std::filesystem::path& base);

 private:
  std::filesystem::path path_;
  int reaper_ = -1;  // the write end of the pipe whose end the reaper waits for
};

}  // namespace browser
