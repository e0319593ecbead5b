/*
 * Compiles a list of URL patterns into one WebKit content filter and swaps it into the attached
 * content managers. Set starts the asynchronous compile, FilterSaved takes its answer, and Holds
 * installs the filter before it releases the loads that WhenReady queued. A generation number
 * links them: only the answer to the latest Set counts.
 */
#include "browser/webkit/RequestBlocking.h"

#include "browser/BlockRules.h"
#include "browser/Guard.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace browser::webkit {

namespace {

constexpr int kContentBlockerCode = 104;

// A name of its own for each compile: the filter a manager carries is never the file being
// written.
std::string FilterName(std::uint64_t generation) {
  return "keshie-blocked-" + std::to_string(generation);
}

}  // namespace

bool IsContentBlockerError(const GError* error) {
  return g_error_matches(error, WEBKIT_POLICY_ERROR, kContentBlockerCode);
}

struct RequestBlocking::Compile {
  std::weak_ptr<RequestBlocking*> owner;
  std::uint64_t generation = 0;
};

RequestBlocking::RequestBlocking(const std::filesystem::path& folder)
    : store_(GObjectRef<WebKitUserContentFilterStore>::Adopt(
          webkit_user_content_filter_store_new(folder.c_str()))),
      cancellable_(GObjectRef<GCancellable>::Adopt(g_cancellable_new())),
      self_(std::make_shared<RequestBlocking*>(this)) {}

RequestBlocking::~RequestBlocking() {
  *self_ = nullptr;
  // The save's callback still comes after a cancel; it finds no owner and only frees what it was
  // given.
  g_cancellable_cancel(cancellable_.get());
}

void RequestBlocking::Set(const std::vector<std::string>& patterns) {
  if (patterns == patterns_) return;
  patterns_ = patterns;
  // Makes earlier compiles stale: if Set runs twice in a row, the first answer carries 1 against 2
  // and is dropped, and the loads wait for the second.
  ++generation_;
  if (patterns_.empty()) {
    // Cleared before Holds, so that a released load that calls WhenReady again runs instead of
    // queueing.
    compiling_ = false;
    Holds(nullptr);
    return;
  }
  compiling_ = true;
  const std::string rules = BlockRulesJson(patterns_);
  // g_bytes_new copies the text, so the string may go while the save still runs.
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(store_.get(), FilterName(generation_).c_str(), source,
                                        cancellable_.get(), &RequestBlocking::FilterSaved,
                                        new Compile{self_, generation_});
  g_bytes_unref(source);
}

void RequestBlocking::FilterSaved(GObject* store, GAsyncResult* result, gpointer data) {
  // Owned from here on, so stale and cancelled answers free it too.
  const std::unique_ptr<Compile> compile(static_cast<Compile*>(data));
  GError* error = nullptr;
  Filter filter(webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error));
  const auto owner = compile->owner.lock();
  RequestBlocking* self = owner ? *owner : nullptr;
  if (self && compile->generation == self->generation_) {
    Guarded([&] {
      // A pattern the engine refuses blocks nothing, and the loads go on all the same.
      if (!filter) {
        std::cerr << "KeshIE：拦截规则无法编译：" << (error ? error->message : "") << "\n";
      }
      self->compiling_ = false;
      self->Holds(std::move(filter));
    });
  }
  if (error) g_error_free(error);
}

void RequestBlocking::Holds(Filter filter) {
  for (const auto& manager : managers_) {
    webkit_user_content_manager_remove_all_filters(manager.get());
    if (filter) webkit_user_content_manager_add_filter(manager.get(), filter.get());
  }
  filter_ = std::move(filter);
  // The list is emptied first, so a load that queues another does not change the vector being
  // walked.
  for (auto& load : std::exchange(waiting_, {})) Guarded(load);
}

void RequestBlocking::Attach(WebKitUserContentManager* manager) {
  managers_.push_back(GObjectRef<WebKitUserContentManager>::Share(manager));
  // During a compile this is still the previous filter; Holds replaces it later.
  if (filter_) webkit_user_content_manager_add_filter(manager, filter_.get());
}

void RequestBlocking::Detach(WebKitUserContentManager* manager) {
  std::erase_if(managers_, [manager](const auto& held) { return held.get() == manager; });
}

void RequestBlocking::WhenReady(std::function<void()> load) {
  if (compiling_) {
    waiting_.push_back(std::move(load));
  } else {
    load();
  }
}

}  // namespace browser::webkit
