// The pictures of the whole page and of the element under the pointer: the page's context menu
// asks for one, the window asks where it goes, and the visible browser saves it there.
#include "ui/MessageBox.h"
#include "ui/SaveQuestion.h"
#include "window/FWeb.h"

void TF_Web::IEPagePictureAsked() {
  ui::AskSavePath(this, "网页截图.png",
                  [this](const std::optional<std::string>& path, Gtk::Window* owner) {
                    // None when the window has gone while the user chose.
                    if (!path || !owner) return;
                    IE->SavePagePicture(*path, sigc::mem_fun(*this, &TF_Web::IEPagePictureSaved));
                  });
}

void TF_Web::IEPagePictureSaved(const std::optional<std::string>& error) {
  if (!error) return;
  ui::MessageBox(this, "无法保存网页截图：" + *error, "错误", ui::MessageIcon::Warning);
}

void TF_Web::IEElementPictureAsked() {
  ui::AskSavePath(
      this, "元素截图.png", [this](const std::optional<std::string>& path, Gtk::Window* owner) {
        if (!path || !owner) return;
        IE->SaveElementPicture(*path, sigc::mem_fun(*this, &TF_Web::IEPagePictureSaved));
      });
}
