// The page's prompts while their boxes are open: the dialogs a page asks for (alert, confirm,
// prompt, the leave-page question) and the logins a server asks for; and the document's dialogs,
// how many it asked for and whether the user stopped them. It knows no engine and no window: the
// layer gives each prompt's ways out as callbacks, and tells it the commands that close them.
//
// Each prompt ends once: answered by the user through its box; closed unanswered by a command
// (its box is closed, and the page is answered as one that shows none would be, a login
// cancelled); given up by the engine (its box is closed, nothing is answered); or unshown, when
// its box fails to show.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace browser {

class PagePrompts {
 public:
  enum class Kind { Dialog, Login };
  using Id = std::uint64_t;

  // How a prompt ends where the page waits for it, given by the layer.
  struct Ends {
    // Closed unanswered by a command: a dialog answers as a page that shows none would have it,
    // a login is cancelled and its load with it.
    std::function<void()> unanswered;
    // Its box could not be shown: the page goes on as with a control that shows no boxes (a
    // dialog as unanswered, a login without one).
    std::function<void()> unshown;
    // The engine gave it up: nothing is answered, the layer lets it go. May be empty.
    std::function<void()> given_up;
  };
  // Shows the box of the prompt named, whose answers go to Answered; gives the way to close it
  // unanswered (may be empty).
  using ShowBox = std::function<std::function<void()>(Id)>;

  PagePrompts() = default;
  PagePrompts(const PagePrompts&) = delete;
  PagePrompts& operator=(const PagePrompts&) = delete;

  // A dialog that the page asks for, to be shown. None when the user has stopped the document's
  // dialogs: the page is answered at once, without a box. Otherwise it is counted, and the
  // answer tells whether its box offers to stop them: from the document's second dialog on.
  std::optional<bool> DialogAsked();

  // A prompt whose box is to be shown: `show` shows it. An answer may come while it shows.
  // When `show` throws, the prompt ends unshown and the exception goes on.
  Id Open(Kind kind, Ends ends, const ShowBox& show);
  // The user answered the prompt's box. True once, while it is open: the caller then hands the
  // answer on. False for an answer to a prompt that has ended.
  bool Answered(Id id);
  // With a dialog's answer: the document shows no more dialogs.
  void StopDialogs();
  // The engine gave the prompt up.
  void GivenUp(Id id);

  // The control was asked for something else (a navigation, a refresh, a stop, a load or a page
  // of its own, the page's end), which the page would hold up while it waits; or it goes. Every
  // dialog, then every login, is closed unanswered.
  void Commanded();
  // A new document has committed: its dialogs are counted, and may be stopped, anew. The logins
  // still open are for frames of the document that has gone, whose loads have gone with it (the
  // engine gives up only a top-level load's request by itself): they are closed unanswered.
  void DocumentCommitted();

  // The prompts open, in the order they were opened.
  std::vector<Id> OpenPrompts() const;
  bool DialogsStopped() const { return dialogs_stopped_; }

 private:
  enum class State { Open, Answered, Closed, GivenUp };
  struct Prompt {
    Id id = 0;
    Kind kind = Kind::Dialog;
    Ends ends;
    std::function<void()> close_box;
    State state = State::Open;
  };
  using PromptPtr = std::shared_ptr<Prompt>;

  // Takes the prompt out of the open ones, or none when it is not open.
  PromptPtr Take(Id id);
  // Closes the open prompts of the kinds given unanswered, in that order.
  void CloseUnanswered(std::vector<Kind> kinds);

  std::vector<PromptPtr> open_;
  Id last_id_ = 0;
  int dialogs_of_document_ = 0;  // dialogs the document shown has asked for, shown
  bool dialogs_stopped_ = false;
};

}  // namespace browser
