/*
 * Whatever ends a prompt first takes it out of the open list, so a later answer, command or word
 * from the engine finds nothing and does nothing. The record is shared, so Open can still read its
 * state after `show` returns, even when the prompt ended inside it. The callbacks in `ends` run
 * only once their prompt has left the list.
 */
#include "browser/PagePrompts.h"

#include <algorithm>
#include <utility>

namespace browser {

std::optional<bool> PagePrompts::DialogAsked() {
  if (dialogs_stopped_) return std::nullopt;
  // The first dialog gives false, the second true; one refused above is not counted.
  return ++dialogs_of_document_ >= 2;
}

PagePrompts::Id PagePrompts::Open(Kind kind, Ends ends, const ShowBox& show) {
  auto prompt = std::make_shared<Prompt>();
  prompt->id = ++last_id_;
  prompt->kind = kind;
  prompt->ends = std::move(ends);
  // Listed before `show` runs, or an answer given while the box shows would find no prompt.
  open_.push_back(prompt);
  std::function<void()> close_box;
  try {
    close_box = show(prompt->id);
  } catch (...) {
    // Not found when it already ended inside `show`: it has had its one end, so `unshown` must not
    // follow.
    if (Take(prompt->id)) {
      prompt->state = State::Closed;
      if (prompt->ends.unshown) prompt->ends.unshown();
    }
    throw;
  }
  switch (prompt->state) {
    case State::Open:
      prompt->close_box = std::move(close_box);
      break;
    case State::Closed:
    case State::GivenUp:
      // Ended while its box was on its way: the box goes too.
      if (close_box) close_box();
      break;
    case State::Answered:
      break;  // the box that answered has closed itself
  }
  return prompt->id;
}

bool PagePrompts::Answered(Id id) {
  const PromptPtr prompt = Take(id);
  if (!prompt) return false;
  prompt->state = State::Answered;
  return true;
}

void PagePrompts::StopDialogs() {
  dialogs_stopped_ = true;
}

void PagePrompts::GivenUp(Id id) {
  const PromptPtr prompt = Take(id);
  if (!prompt) return;
  prompt->state = State::GivenUp;
  if (prompt->ends.given_up) prompt->ends.given_up();
  if (const auto close_box = std::exchange(prompt->close_box, nullptr)) close_box();
}

void PagePrompts::Commanded() {
  CloseUnanswered({Kind::Dialog, Kind::Login});
}

void PagePrompts::DocumentCommitted() {
  dialogs_of_document_ = 0;
  dialogs_stopped_ = false;
  CloseUnanswered({Kind::Login});
}

std::vector<PagePrompts::Id> PagePrompts::OpenPrompts() const {
  std::vector<Id> ids;
  for (const auto& prompt : open_) ids.push_back(prompt->id);
  return ids;
}

PagePrompts::PromptPtr PagePrompts::Take(Id id) {
  const auto found = std::ranges::find(open_, id, &Prompt::id);
  if (found == open_.end()) return nullptr;
  PromptPtr prompt = std::move(*found);
  open_.erase(found);
  return prompt;
}

void PagePrompts::CloseUnanswered(std::vector<Kind> kinds) {
  // Taken out first: what a box or the page does as it closes may open or end prompts.
  std::vector<PromptPtr> closing;
  // With login 1 and dialog 2 open, Commanded closes 2 first, then 1.
  for (const Kind kind : kinds) {
    for (auto it = open_.begin(); it != open_.end();) {
      if ((*it)->kind == kind) {
        closing.push_back(std::move(*it));
        it = open_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& prompt : closing) prompt->state = State::Closed;
  for (const auto& prompt : closing) {
    // Empty for a prompt still inside `show`: Open then sees the Closed state and closes the box
    // itself.
    if (const auto close_box = std::exchange(prompt->close_box, nullptr)) close_box();
    if (prompt->ends.unanswered) prompt->ends.unanswered();
  }
}

}  // namespace browser
