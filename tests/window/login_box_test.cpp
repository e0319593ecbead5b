// The login box: the server and its realm as plain text, the user name, the hidden password,
// and what "确定", Enter, "取消" and closing it answer.
#include "support/MessageBoxes.h"
#include "support/Wait.h"
#include "support/Widgets.h"
#include "ui/LoginBox.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using browser::Login;
using browser::LoginRequest;

using test::ButtonLabelled;
using test::Find;

class LoginBox : public testing::Test {
 protected:
  LoginBox() {
    owner_.show();
    ui::SetLoginAnswerer(nullptr);  // real boxes in this test
  }
  ~LoginBox() override {
    test::RecordMessageBoxes();
    test::DrainEvents();
  }

  // Shows the box for the request and gives it; user_ and password_ are then the entries that
  // its labels name (for assistive tools as well).
  Gtk::Dialog* Show(const LoginRequest& request) {
    close_ = ui::ShowLoginBox(
        &owner_, request, [this](const std::optional<Login>& login) { answers_.push_back(login); });
    Gtk::Dialog* box = test::ShownDialog();
    if (!box) return nullptr;
    user_ = EntryOf(*box, "用户名：");
    password_ = EntryOf(*box, "密码：");
    EXPECT_EQ(Find<Gtk::Entry>(*box->get_content_area()).size(), 2u);
    return user_ && password_ ? box : nullptr;
  }
  static Gtk::Entry* EntryOf(Gtk::Dialog& box, const std::string& label_text) {
    for (Gtk::Label* label : Find<Gtk::Label>(*box.get_content_area())) {
      if (label->get_text() == label_text) {
        return dynamic_cast<Gtk::Entry*>(label->get_mnemonic_widget());
      }
    }
    return nullptr;
  }
  // The texts of its labels, sorted; none of them is read as markup.
  static std::vector<std::string> LabelTexts(Gtk::Dialog& box) {
    std::vector<std::string> texts;
    for (Gtk::Label* label : Find<Gtk::Label>(*box.get_content_area())) {
      EXPECT_FALSE(label->get_use_markup()) << label->get_text();
      texts.push_back(label->get_text());
    }
    std::ranges::sort(texts);
    return texts;
  }
  static bool Shows(Gtk::Dialog& box, const std::string& text) {
    return std::ranges::count(LabelTexts(box), text) == 1;
  }
  void Type(const std::string& user, const std::string& password) {
    user_->set_text(user);
    password_->set_text(password);
  }

  Gtk::Window owner_;
  std::function<void()> close_;
  Gtk::Entry* user_ = nullptr;
  Gtk::Entry* password_ = nullptr;
  std::vector<std::optional<Login>> answers_;
};

TEST_F(LoginBox, ShowsTheServerAndRealmAsPlainTextAndHidesThePassword) {
  Gtk::Dialog* box = Show({"example.test", 8080, "<b>x</b> & 领域", false});
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_title(), "需要登录");
  EXPECT_FALSE(box->get_modal());
  EXPECT_EQ(box->get_transient_for(), &owner_);
  std::vector<std::string> texts{"此服务器要求输入用户名和密码。",
                                 "服务器：",
                                 "example.test:8080",
                                 "领域：",
                                 "<b>x</b> & 领域",
                                 "用户名：",
                                 "密码：",
                                 "确定",
                                 "取消"};
  std::ranges::sort(texts);
  EXPECT_EQ(LabelTexts(*box), texts);
  EXPECT_TRUE(user_->get_visibility());
  EXPECT_FALSE(password_->get_visibility());
  EXPECT_EQ(box->get_focus(), user_);
  EXPECT_NE(ButtonLabelled(*box, "确定"), nullptr);
  EXPECT_NE(ButtonLabelled(*box, "取消"), nullptr);
  close_();
}

TEST_F(LoginBox, ARetrySaysTheLastLoginWasRefused) {
  Gtk::Dialog* box = Show({"example.test", 80, "r", true});
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(Shows(*box, "用户名或密码不正确，请重新输入。"));
  EXPECT_FALSE(Shows(*box, "此服务器要求输入用户名和密码。"));
  close_();
}

// "确定" and Enter in the password give what was typed, and the box keeps none of it.
TEST_F(LoginBox, OkAndEnterGiveTheLogin) {
  for (const bool enter : {false, true}) {
    SCOPED_TRACE(enter ? "Enter" : "确定");
    answers_.clear();
    Gtk::Dialog* box = Show({"example.test", 80, "r", false});
    ASSERT_NE(box, nullptr);
    Type("张三", "p@ss 密");
    if (enter) {
      password_->activate();
    } else {
      ButtonLabelled(*box, "确定")->clicked();
    }
    // Enter presses "确定" as a key does: it is released, and clicked, a moment later.
    ASSERT_TRUE(test::WaitFor([&] { return answers_.size() == 1; }));
    ASSERT_TRUE(answers_[0].has_value());
    EXPECT_EQ(answers_[0]->user, "张三");
    EXPECT_EQ(answers_[0]->password, "p@ss 密");
    EXPECT_FALSE(box->get_visible());
    EXPECT_EQ(user_->get_text(), "");
    EXPECT_EQ(password_->get_text(), "");
    test::DrainEvents();
  }
}

// Enter in the user name goes on to the password without answering.
TEST_F(LoginBox, EnterInTheUserNameGoesToThePassword) {
  Gtk::Dialog* box = Show({"example.test", 80, "r", false});
  ASSERT_NE(box, nullptr);
  Type("张三", "");
  user_->activate();
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(box->get_focus(), password_);
  close_();
}

// "取消" and closing the box give a cancel; closed by the browser, it answers nothing.
TEST_F(LoginBox, CancelAndClosingGiveACancelAndAClosedBoxAnswersNothing) {
  Gtk::Dialog* box = Show({"example.test", 80, "r", false});
  ASSERT_NE(box, nullptr);
  Type("张三", "secret");
  ButtonLabelled(*box, "取消")->clicked();
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_FALSE(answers_[0].has_value());
  EXPECT_EQ(password_->get_text(), "");

  box = Show({"example.test", 80, "r", false});
  ASSERT_NE(box, nullptr);
  box->close();  // as the window manager's close button does
  ASSERT_TRUE(test::WaitFor([&] { return answers_.size() == 2; }));
  EXPECT_FALSE(answers_[1].has_value());

  box = Show({"example.test", 80, "r", false});
  ASSERT_NE(box, nullptr);
  close_();
  EXPECT_FALSE(box->get_visible());
  test::DrainEvents();
  EXPECT_EQ(answers_.size(), 2u);
}

}  // namespace
