#include "ui/LoginBox.h"

#include "ui/PromptBox.h"

#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <utility>

namespace ui {
namespace {

browser::LoginPrompt& Answerer() {
  static browser::LoginPrompt answerer;
  return answerer;
}

// The server as the user knows it from the address: its host, and its port.
std::string ServerText(const browser::LoginRequest& request) {
  if (request.port == 0) return request.host;
  return request.host + ":" + std::to_string(request.port);
}

// A label of server-supplied or fixed text, never read as markup.
Gtk::Label* PlainLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_text(text);
  label->set_use_markup(false);
  label->set_xalign(0);
  return label;
}

Gtk::Label* ValueLabel(const std::string& text) {
  Gtk::Label* label = PlainLabel(text);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(50);
  label->set_selectable(true);
  label->set_hexpand(true);
  return label;
}

// One box on its way: it ends once, answered or closed. The entries are emptied as it ends, so that
// the password is not kept in the box while it waits to be destroyed.
struct OpenBox {
  std::unique_ptr<Gtk::Dialog> box;
  Gtk::Entry* user = nullptr;
  Gtk::Entry* password = nullptr;
  std::function<void(const std::optional<browser::Login>&)> answer;

  void End() {
    if (!box) return;
    user->set_text("");
    password->set_text("");
    EndPromptBox(box);
  }
};

}  // namespace

std::function<void()> ShowLoginBox(
    Gtk::Window* owner, const browser::LoginRequest& request,
    std::function<void(const std::optional<browser::Login>&)> answer) {
  if (Answerer()) return Answerer()(owner, request, std::move(answer));
  auto open = std::make_shared<OpenBox>();
  open->answer = std::move(answer);
  open->box = NewPromptBox(owner, "需要登录");
  Gtk::Dialog& box = *open->box;
  Gtk::Box& area = *box.get_content_area();

  area.pack_start(*PlainLabel(request.retry ? "用户名或密码不正确，请重新输入。"
                                            : "此服务器要求输入用户名和密码。"),
                  Gtk::PACK_SHRINK);
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_row_spacing(6);
  grid->set_column_spacing(8);
  grid->attach(*PlainLabel("服务器："), 0, 0);
  grid->attach(*ValueLabel(ServerText(request)), 1, 0);
  grid->attach(*PlainLabel("领域："), 0, 1);
  grid->attach(*ValueLabel(request.realm), 1, 1);
  open->user = Gtk::make_managed<Gtk::Entry>();
  open->password = Gtk::make_managed<Gtk::Entry>();
  open->password->set_visibility(false);
  open->password->set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  open->password->set_activates_default(true);
  Gtk::Label* user_label = PlainLabel("用户名：");
  user_label->set_mnemonic_widget(*open->user);  // names the entry for assistive tools
  Gtk::Label* password_label = PlainLabel("密码：");
  password_label->set_mnemonic_widget(*open->password);
  grid->attach(*user_label, 0, 2);
  grid->attach(*open->user, 1, 2);
  grid->attach(*password_label, 0, 3);
  grid->attach(*open->password, 1, 3);
  area.pack_start(*grid, Gtk::PACK_SHRINK);
  // Enter in the user name goes on to the password; Enter there answers.
  Gtk::Entry* password = open->password;
  open->user->signal_activate().connect([password] { password->grab_focus(); });

  box.add_button("确定", Gtk::RESPONSE_OK);
  box.add_button("取消", Gtk::RESPONSE_CANCEL);
  box.set_default_response(Gtk::RESPONSE_OK);
  std::weak_ptr<OpenBox> weak = open;
  box.signal_response().connect([open](int response) {
    if (!open->box) return;
    std::optional<browser::Login> login;
    if (response == Gtk::RESPONSE_OK) {
      login = browser::Login{open->user->get_text(), open->password->get_text()};
    }
    const auto answer = open->answer;
    open->End();
    answer(login);
    if (login) login->password.clear();
  });
  box.show_all();
  // The keyboard goes to the box: what the user types next is the login.
  open->user->grab_focus();
  box.present();
  return [weak] {
    if (const auto open = weak.lock()) open->End();
  };
}

void SetLoginAnswerer(browser::LoginPrompt answerer) {
  Answerer() = std::move(answerer);
}

}  // namespace ui
