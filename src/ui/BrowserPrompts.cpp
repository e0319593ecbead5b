/*
 * Builds the set of prompts that the browser layer calls, and runs the page dialogs and the
 * download question without blocking the caller. Both outlive the function that opens them, so
 * their state sits in shared pointers held by the callbacks. Each can end in two ways, by the
 * user's answer or from outside when the page or the download moves on, and whichever comes first
 * must disable the other.
 */
#include "ui/BrowserPrompts.h"

#include "ui/LoginBox.h"
#include "ui/MessageBox.h"
#include "ui/PromptBox.h"
#include "ui/SaveQuestion.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {
namespace {

PageDialogAnswerer& Answerer() {
  static PageDialogAnswerer answerer;
  return answerer;
}

// The page's text; the engine words the leave-page question itself, in English.
std::string DialogText(const browser::PageDialog& dialog) {
  if (dialog.kind == browser::PageDialog::Kind::LeavePage) {
    return "此网页询问是否离开。\n\n离开后，在此网页上所做的更改可能不会保存。确定要离开吗？";
  }
  return dialog.message;
}

// One box on its way: it ends once, answered or closed.
struct OpenBox {
  std::unique_ptr<Gtk::Dialog> box;
  std::function<void(const browser::PageDialogAnswer&)> answer;

  void End() { EndPromptBox(box); }
};

}  // namespace

void ShowScriptErrorPrompt(Gtk::Window* owner, const browser::ScriptError& error) {
  const std::string text = "此网页上的脚本发生错误。\n\n行：" + std::to_string(error.line) +
                           "\n错误：" + error.message + "\n源：" + error.source;
  MessageBox(owner, text, "脚本错误", MessageIcon::Warning);
}

std::function<void()> ShowPageDialog(Gtk::Window* owner, const browser::PageDialog& dialog,
                                     std::function<void(const browser::PageDialogAnswer&)> answer) {
  // The answerer is consulted before any widget is made; the closer returned here has nothing to
  // close.
  if (Answerer()) {
    if (const auto given = Answerer()(dialog)) answer(*given);
    return [] {};
  }
  auto open = std::make_shared<OpenBox>();
  open->answer = std::move(answer);
  open->box = NewPromptBox(owner, "来自网页的消息");
  Gtk::Dialog& box = *open->box;
  Gtk::Box& area = *box.get_content_area();
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_text(DialogText(dialog));
  label->set_line_wrap(true);
  label->set_max_width_chars(60);
  label->set_selectable(true);
  label->set_xalign(0);
  area.pack_start(*label, Gtk::PACK_SHRINK);
  Gtk::Entry* entry = nullptr;
  if (dialog.kind == browser::PageDialog::Kind::Prompt) {
    entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_text(dialog.default_text);
    entry->set_activates_default(true);
    area.pack_start(*entry, Gtk::PACK_SHRINK);
  }
  Gtk::CheckButton* block = nullptr;
  if (dialog.offer_block) {
    block = Gtk::make_managed<Gtk::CheckButton>("禁止此页再显示对话框");
    area.pack_start(*block, Gtk::PACK_SHRINK);
  }
  box.add_button("确定", Gtk::RESPONSE_OK);
  if (dialog.kind != browser::PageDialog::Kind::Alert) box.add_button("取消", Gtk::RESPONSE_CANCEL);
  box.set_default_response(Gtk::RESPONSE_OK);
  // The response handler below holds the strong reference that keeps the OpenBox alive after this
  // function returns. The closer gets a weak one, so it does nothing once the box's state is gone.
  std::weak_ptr<OpenBox> weak = open;
  box.signal_response().connect([open, entry, block](int response) {
    // A response that arrives after the box has ended is dropped, so the page is not answered
    // twice.
    if (!open->box) return;
    browser::PageDialogAnswer given;
    given.accepted = response == Gtk::RESPONSE_OK;
    if (entry && given.accepted) given.text = entry->get_text();
    // The check box counts whichever button was pressed, while the entry's text is taken only on
    // acceptance.
    given.block_further = block && block->get_active();
    // Copied to a local first, because ending the box may release this handler and the `open` it
    // captured. The answer runs last, when the old box is out of the way of whatever the page does
    // next.
    const auto answer = open->answer;
    open->End();
    answer(given);
  });
  box.show_all();
  return [weak] {
    if (const auto open = weak.lock()) open->End();
  };
}

void SetPageDialogAnswerer(PageDialogAnswerer answerer) {
  Answerer() = std::move(answerer);
}

void ShowDownload(Gtk::Window* owner, const browser::DownloadPtr& download, const Opener& opener) {
  // The download may end while the user is asked (the server gives up): the question goes too.
  auto ended = std::make_shared<std::vector<sigc::connection>>();
  const auto close_question = std::make_shared<std::function<void()>>();
  const auto answered = std::make_shared<bool>(false);
  const auto stop_asking = [ended, close_question] {
    for (auto& connection : *ended) connection.disconnect();
    // Emptied before it is called, so a second signal or a nested call finds nothing left to
    // close.
    if (*close_question) std::exchange(*close_question, nullptr)();
  };
  *close_question =
      AskSavePath(owner, download->SuggestedName(),
                  [download, opener, ended, answered](const std::optional<std::string>& path,
                                                      Gtk::Window* owner_now) {
                    *answered = true;
                    // Cut before Cancel below, so that a Cancelled signal it raises cannot run
                    // stop_asking on a question already answered.
                    for (auto& connection : *ended) connection.disconnect();
                    if (!path) {
                      download->Cancel();
                      return;
                    }
                    // The window gets the download before saving starts, so it is there to follow
                    // it from the beginning.
                    OpenDownloadWindow(owner_now, download, *path, opener);
                    download->SaveTo(*path);
                  });
  // The callback has already run and cut an empty list, so signals connected now would stay
  // connected after the question is over.
  if (*answered) return;  // answered at once
  ended->push_back(download->Failed.connect([stop_asking](const std::string&) { stop_asking(); }));
  ended->push_back(download->Cancelled.connect(stop_asking));
}

browser::Prompts BrowserPrompts(Opener opener) {
  return {&ShowScriptErrorPrompt, &ShowPageDialog, &ShowLoginBox,
          [opener = std::move(opener)](Gtk::Window* owner, const browser::DownloadPtr& download) {
            ShowDownload(owner, download, opener);
          }};
}

}  // namespace ui
