/*
 * Asks for a path to save to or to open, without blocking: AskPath shows a chooser and returns at
 * once, and the answer arrives later from the response handler. The function given back closes the
 * chooser unanswered. With an answerer set, no chooser is built and the answer is called before
 * AskSavePath or AskOpenPath returns.
 */
#include "ui/SaveQuestion.h"

#include "ui/Application.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/filechooserdialog.h>

#include <memory>
#include <utility>

namespace ui {
namespace {

SaveAnswerer& Answerer() {
  static SaveAnswerer answerer;
  return answerer;
}

OpenAnswerer& OpenAnswers() {
  static OpenAnswerer answerer;
  return answerer;
}

std::function<void()> AskPath(Gtk::Window* owner, Gtk::FileChooserAction action,
                              const std::string& name, SaveAnswer answer) {
  const bool save = action == Gtk::FILE_CHOOSER_ACTION_SAVE;
  // The response handler and the returned function share this holder, so whichever ends the
  // chooser empties it for both. The handler's copy also keeps the dialog alive until then, even
  // if the caller drops the returned function.
  auto chooser = std::make_shared<std::unique_ptr<Gtk::FileChooserDialog>>(
      std::make_unique<Gtk::FileChooserDialog>(save ? "保存文件" : "打开文件", action));
  Gtk::FileChooserDialog& box = **chooser;
  if (owner) box.set_transient_for(*owner);
  // A driven window stays the driver's while the question waits for someone (the driver's end
  // closes its windows, which a modal chooser would hold).
  box.set_modal(!Driven());
  box.add_button("取消", Gtk::RESPONSE_CANCEL);
  box.add_button(save ? "保存" : "打开", Gtk::RESPONSE_ACCEPT);
  box.set_default_response(Gtk::RESPONSE_ACCEPT);
  box.set_current_folder(DownloadFolder());
  if (save) {
    box.set_do_overwrite_confirmation(true);
    box.set_current_name(name);
  }
  // Ends the chooser once; it is destroyed after the handler that ended it has returned.
  const auto end = [chooser] {
    std::shared_ptr<Gtk::FileChooserDialog> ending(std::move(*chooser));
    if (!ending) return;
    ending->hide();
    Glib::signal_idle().connect_once([ending] {});
  };
  box.signal_response().connect([chooser, end, answer = std::move(answer)](int response) {
    // Already ended: a late response must not answer again.
    if (!*chooser) return;
    std::optional<std::string> path;
    if (response == Gtk::RESPONSE_ACCEPT) {
      const std::string chosen = (*chooser)->get_filename();
      // Without a local file name the path stays unset, which the caller sees as a cancel.
      if (!chosen.empty()) path = chosen;
    }
    // Read before end(), which empties the holder.
    Gtk::Window* owner_now = (*chooser)->get_transient_for();
    end();
    answer(path, owner_now);
  });
  box.show();
  return end;
}

}  // namespace

std::string DownloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // With no download folder configured, or one that is not an existing directory, the home
  // directory is used.
  if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
  return g_get_home_dir();
}

std::function<void()> AskSavePath(Gtk::Window* owner, const std::string& name, SaveAnswer answer) {
  if (Answerer()) {
    answer(Answerer()(name, DownloadFolder()), owner);
    return [] {};
  }
  return AskPath(owner, Gtk::FILE_CHOOSER_ACTION_SAVE, name, std::move(answer));
}

void SetSaveAnswerer(SaveAnswerer answerer) {
  Answerer() = std::move(answerer);
}

std::function<void()> AskOpenPath(Gtk::Window* owner, SaveAnswer answer) {
  if (OpenAnswers()) {
    answer(OpenAnswers()(DownloadFolder()), owner);
    return [] {};
  }
  return AskPath(owner, Gtk::FILE_CHOOSER_ACTION_OPEN, "", std::move(answer));
}

void SetOpenAnswerer(OpenAnswerer answerer) {
  OpenAnswers() = std::move(answerer);
}

}  // namespace ui
