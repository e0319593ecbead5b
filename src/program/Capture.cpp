#include "program/Capture.h"

#include <glibmm/main.h>
#include <gtkmm/widget.h>

#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

namespace {

constexpr const char* kProgram = "KeshIE";
// How often the view's size is looked at while it takes a new one.
constexpr unsigned kSizePoll = 10;  // ms
// How long the pictures may take after the load's time-out.
constexpr unsigned kPicturesGrace = 10;  // s

}  // namespace

Capture::Capture(TF_Web& window, std::string address, command_line::Capture options,
                 std::function<void(int)> end)
    : window_(window),
      options_(std::move(options)),
      end_(std::move(end)),
      url_(std::move(address)) {
  if (options_.viewports.empty()) {
    sizes_.push_back(std::nullopt);
  } else {
    sizes_.assign(options_.viewports.begin(), options_.viewports.end());
  }
  // The pictures' folder, made as a CI job that names a new one expects.
  const auto folder = std::filesystem::path(options_.path).parent_path();
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  completion_ =
      window_.IE->DocumentComplete.connect(sigc::mem_fun(*this, &Capture::IEDocumentComplete));
  deadline_ = Glib::signal_timeout().connect_seconds(
      [this] {
        LoadTimedOut();
        return false;
      },
      static_cast<unsigned>(options_.timeout_s));
  const unsigned delays_s =
      static_cast<unsigned>(options_.delay_ms) * static_cast<unsigned>(sizes_.size()) / 1000;
  last_ = Glib::signal_timeout().connect_seconds(
      [this] {
        End(1, std::string(kProgram) + "：页面没有响应，未能保存截图：" + url_);
        // Its process would stay busy after the program has gone.
        window_.IE->TerminatePage();
        return false;
      },
      static_cast<unsigned>(options_.timeout_s) + delays_s + kPicturesGrace);
}

Capture::~Capture() {
  completion_.disconnect();
  deadline_.disconnect();
  last_.disconnect();
  wait_.disconnect();
}

// The window's blank page comes first: it is not the address's. A load that fails before its
// document commits completes with the blank page still shown, and its report says the error.
void Capture::IEDocumentComplete(const browser::DispatchPtr& pDisp) {
  if (taking_ || pDisp != window_.IE->Application()) return;
  const auto document = window_.IE->Document();
  const auto html = document ? document->AsHtmlDocument() : nullptr;
  const std::string url = html ? html->Url() : "";
  if (url.empty() || url == "about:blank") {
    // The report follows the load's end on the next turn.
    wait_ = Glib::signal_idle().connect([this] {
      if (!taking_ && !window_.IE->Report().error.empty()) Take();
      return false;
    });
    return;
  }
  url_ = url;
  Take();
}

void Capture::Take() {
  taking_ = true;
  deadline_.disconnect();
  TakeNextSoon();
}

void Capture::LoadTimedOut() {
  if (taking_) return;
  taking_ = true;
  completion_.disconnect();
  failure_ = std::string(kProgram) + "：页面未在 " + std::to_string(options_.timeout_s) +
             " 秒内加载完成：" + url_;
  TakeNextSoon();
}

void Capture::TakeNextSoon() {
  if (next_ == sizes_.size()) {
    End(failure_.empty() ? 0 : 1, failure_);
    return;
  }
  const auto size = sizes_[next_];
  if (size && window_.Emulation().viewport != size) {
    auto settings = window_.Emulation();
    settings.viewport = size;
    window_.ApplyEmulation(settings);
  }
  // The view takes its new size on the toolkit's next layout; the page's scripts then get the
  // delay to answer it, as they got it after the load.
  wait_ = Glib::signal_timeout().connect(
      [this, size] {
        Gtk::Widget& view = window_.IE->Widget();
        if (size && (view.get_allocated_width() != size->width ||
                     view.get_allocated_height() != size->height)) {
          return true;
        }
        wait_ = Glib::signal_timeout().connect(
            [this] {
              TakeNext();
              return false;
            },
            static_cast<unsigned>(options_.delay_ms));
        return false;
      },
      kSizePoll);
}

void Capture::TakeNext() {
  // The report has followed the load by now: it says whether the page is the error page of a
  // load that failed.
  if (next_ == 0 && failure_.empty()) {
    const browser::LoadReport report = window_.IE->Report();
    if (!report.error.empty()) {
      failure_ = std::string(kProgram) + "：无法打开 " + url_ + "：" + report.error;
    }
  }
  window_.IE->SavePagePicture(
      options_.PathFor(sizes_[next_]),
      [this, alive = std::weak_ptr<bool>(alive_)](const std::optional<std::string>& error) {
        if (alive.lock()) PictureSaved(error);
      });
}

void Capture::PictureSaved(const std::optional<std::string>& error) {
  if (error) {
    End(1, std::string(kProgram) + "：无法保存截图 " + options_.PathFor(sizes_[next_]) + "：" +
               *error);
    return;
  }
  ++next_;
  TakeNextSoon();
}

void Capture::End(int status, const std::string& line) {
  if (ended_) return;
  ended_ = true;
  if (!line.empty()) std::cerr << line << "\n";
  end_(status);
}
