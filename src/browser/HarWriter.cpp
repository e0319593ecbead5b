#include "browser/HarWriter.h"

#include "browser/Guard.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace browser {

struct HarWriter::State {
  std::mutex mutex;
  std::condition_variable written;
  std::size_t outstanding = 0;
  // The outcomes in, not yet told, each with whom to tell.
  std::vector<std::pair<Outcome, Done>> in;
  // Cleared on the main context as the writer goes: outcomes that come later are dropped.
  std::atomic<bool> telling = true;

  // On the main context: tells the outcomes that are in.
  void Tell() {
    std::vector<std::pair<Outcome, Done>> told;
    {
      const std::lock_guard lock(mutex);
      told.swap(in);
    }
    if (!telling) return;
    for (const auto& [outcome, done] : told) {
      if (done) Guarded([&] { done(outcome); });
    }
  }
};

namespace {

using StatePtr = std::shared_ptr<HarWriter::State>;

struct ContextUnref {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

// One file's job: made on the worker, its outcome told on the main context it came from.
struct Job {
  StatePtr state;
  std::function<HarWriter::Outcome()> work;
  HarWriter::Done done;
  std::unique_ptr<GMainContext, ContextUnref> context;
};

gboolean Tell(gpointer data) {
  (*static_cast<StatePtr*>(data))->Tell();
  return G_SOURCE_REMOVE;
}

void Forget(gpointer data) {
  delete static_cast<StatePtr*>(data);
}

// On the worker: no toolkit, no engine, nothing the main thread changes; the job's log is its own.
void Work(gpointer data, gpointer) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  HarWriter::Outcome outcome;
  try {
    outcome = job->work();
  } catch (const std::exception& failure) {
    outcome.error = failure.what();
  } catch (...) {
    outcome.error = "未知错误";
  }
  // The log goes here, off the main thread.
  job->work = nullptr;
  {
    const std::lock_guard lock(job->state->mutex);
    job->state->in.emplace_back(std::move(outcome), std::move(job->done));
    --job->state->outstanding;
  }
  job->state->written.notify_all();
  // A source of the main context, not g_main_context_invoke: that runs the call here, on the
  // worker, whenever the main thread does not hold the context at the time.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &Tell, new StatePtr(job->state), &Forget);
  g_source_attach(source, job->context.get());
  g_source_unref(source);
}

GThreadPool* Worker() {
  // One thread at a time, shared with GLib's other pools; it keeps the files in order.
  static GThreadPool* const pool = g_thread_pool_new(&Work, nullptr, 1, FALSE, nullptr);
  return pool;
}

}  // namespace

HarWriter::HarWriter() : state_(std::make_shared<State>()) {}

HarWriter::~HarWriter() {
  state_->telling = false;
  Wait();
}

void HarWriter::Replace(std::filesystem::path path, NetworkLog log, HarMaker maker,
                        std::optional<std::vector<HarBody>> bodies, Done done) {
  Hand(
      [path = std::move(path), log = std::move(log), maker = std::move(maker),
       bodies = std::move(bodies)] {
        WriteHarFile(path, HarText(log, maker, bodies ? &*bodies : nullptr));
        return Outcome{path, std::nullopt};
      },
      std::move(done));
}

void HarWriter::AddNew(std::filesystem::path folder, NetworkLog log, HarMaker maker, Done done) {
  Hand(
      [folder = std::move(folder), log = std::move(log), maker = std::move(maker)] {
        const NetworkPage& page = log.Page();
        return Outcome{
            WriteNewHarFile(folder, HarFileName(page.url, page.started), HarText(log, maker)),
            std::nullopt};
      },
      std::move(done));
}

void HarWriter::Hand(std::function<Outcome()> work, Done done) {
  auto job = std::make_unique<Job>();
  job->state = state_;
  job->work = std::move(work);
  job->done = std::move(done);
  job->context.reset(g_main_context_ref_thread_default());
  {
    const std::lock_guard lock(state_->mutex);
    ++state_->outstanding;
  }
  // A push that can start no thread still queues the job, for the next thread that can be had.
  g_thread_pool_push(Worker(), job.release(), nullptr);
}

std::vector<HarWriter::Outcome> HarWriter::Wait() {
  std::unique_lock lock(state_->mutex);
  state_->written.wait(lock, [&] { return state_->outstanding == 0; });
  std::vector<Outcome> left;
  for (auto& [outcome, done] : state_->in) left.push_back(std::move(outcome));
  state_->in.clear();
  return left;
}

std::size_t HarWriter::Outstanding() const {
  const std::lock_guard lock(state_->mutex);
  return state_->outstanding;
}

}  // namespace browser
