// A network log as a HAR 1.2 file: its text, the name offered for it and the writing of it.
#pragma once

#include "browser/NetworkLog.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// Who wrote the file: the program, and the browser it is.
struct HarMaker {
  std::string creator;
  std::string creator_version;
  std::string browser;
  std::string browser_version;
  std::string engine = {};  // the engine it runs on, said in the browser's comment
};

// An entry's response body, when the file holds them: the bytes the engine kept, or none and why.
struct HarBody {
  std::optional<std::string> data;
  std::string missing;  // why there is none
};

// Bodies past this many bytes in one file are left out, each named in its entry's comment.
inline constexpr std::size_t kHarBodyBytes = 10 * 1024 * 1024;

// The file's text. `bodies`, one for each of the log's entries, or none for a file of sizes only.
std::string HarText(const NetworkLog& log, const HarMaker& maker,
                    const std::vector<HarBody>* bodies = nullptr);

// "HOST-YYYYMMDD-HHMMSS.har" for a page at `url` begun at `when` (local time); "page" stands for a
// host where the address has none.
std::string HarFileName(const std::string& url, NetworkLog::WallClock::time_point when);

// Writes `text` into the file at `path`, replacing one that is there; throws browser::Error with
// the reason when it cannot.
void WriteHarFile(const std::filesystem::path& path, const std::string& text);

// Writes `text` into a new file named `name` in `folder`, made with its parents where it is not
// there, or, where a file of that name is there already, "NAME-2.har" and so on: a run never
// writes over its own files, nor do writers at once, on threads or in processes of their own.
// Gives the path; throws browser::Error with the reason when it cannot be written.
std::filesystem::path WriteNewHarFile(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& text);

}  // namespace browser
