// The network log's files made and written on a worker thread, so that a large log never holds
// the main loop: the writer is handed a log of its own and tells the outcome on the main context
// of the thread that handed it out. One worker serves every writer of the program, one file at
// a time, in the order they were handed out: a name that two pages share goes to the first.
#pragma once

#include "browser/HarFile.h"
#include "browser/NetworkLog.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser {

class HarWriter {
 public:
  // The path written, or why none was.
  struct Outcome {
    std::filesystem::path path;
    std::optional<std::string> error;
  };
  using Done = std::function<void(const Outcome&)>;

  HarWriter();
  // Waits for the files still being written; their outcomes are not told.
  ~HarWriter();
  HarWriter(const HarWriter&) = delete;
  HarWriter& operator=(const HarWriter&) = delete;

  // `log` as the file at `path`, replacing one there (WriteHarFile); with its bodies, if given.
  void Replace(std::filesystem::path path, NetworkLog log, HarMaker maker,
               std::optional<std::vector<HarBody>> bodies, Done done);
  // `log` as a new file of the page's name (HarFileName) in `folder` (WriteNewHarFile).
  void AddNew(std::filesystem::path folder, NetworkLog log, HarMaker maker, Done done);

  // Blocks until every file handed out has been written or has failed, as the program ends. Gives
  // the outcomes not yet told, which are told no more: nobody may be there to hear them.
  std::vector<Outcome> Wait();
  // The files handed out and not yet written.
  std::size_t Outstanding() const;

  struct State;

 private:
  void Hand(std::function<Outcome()> work, Done done);

  std::shared_ptr<State> state_;
};

}  // namespace browser
