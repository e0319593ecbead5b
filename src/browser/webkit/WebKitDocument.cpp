#include "browser/webkit/WebKitDocument.h"

#include "browser/webkit/WebKitBrowser.h"

namespace browser::webkit {
namespace {

class BodyElement final : public Element {
 public:
  explicit BodyElement(std::shared_ptr<const DocumentSnapshot> state) : state_(std::move(state)) {}
  std::string InnerHtml() const override { return state_->body; }

 private:
  std::shared_ptr<const DocumentSnapshot> state_;
};

class TopWindow final : public HtmlWindow {
 public:
  explicit TopWindow(std::shared_ptr<WeakBrowser> link) : link_(std::move(link)) {}
  void ExecScript(const std::string& code, const std::string& language, ScriptDone done) override {
    if (!language.empty() && !SameMemberName(language, "javascript") &&
        !SameMemberName(language, "jscript")) {
      throw Error("不支持的脚本语言：" + language);
    }
    if (!link_->browser) throw Error("浏览器已关闭");
    link_->browser->RunScript(code, std::move(done));
  }

 private:
  std::shared_ptr<WeakBrowser> link_;
};

class FramesCollection final : public Dispatch {
 public:
  explicit FramesCollection(std::shared_ptr<const DocumentSnapshot> state)
      : state_(std::move(state)) {}
  Value Invoke(std::string_view member) override {
    if (SameMemberName(member, "Length")) return state_->frames;
    throw UnknownMember(member);
  }

 private:
  std::shared_ptr<const DocumentSnapshot> state_;
};

class SnapshotDocument final : public Document,
                               public HtmlDocument,
                               public std::enable_shared_from_this<SnapshotDocument> {
 public:
  SnapshotDocument(std::shared_ptr<const DocumentSnapshot> state, std::shared_ptr<WeakBrowser> link)
      : state_(std::move(state)), link_(std::move(link)) {}

  Value Invoke(std::string_view member) override {
    if (state_->is_html && SameMemberName(member, "Frames")) {
      return std::make_shared<FramesCollection>(state_);
    }
    throw UnknownMember(member);
  }
  std::shared_ptr<HtmlDocument> AsHtmlDocument() override {
    if (!state_->is_html) return nullptr;
    return std::shared_ptr<HtmlDocument>(shared_from_this(), this);
  }

  std::string Url() const override { return state_->url; }
  std::string Title() const override { return state_->title; }
  std::shared_ptr<Element> Body() const override {
    if (!state_->has_body) return nullptr;
    return std::make_shared<BodyElement>(state_);
  }
  std::shared_ptr<HtmlWindow> ParentWindow() const override {
    return std::make_shared<TopWindow>(link_);
  }

 private:
  std::shared_ptr<const DocumentSnapshot> state_;
  std::shared_ptr<WeakBrowser> link_;
};

}  // namespace

Value ApplicationDispatch::Invoke(std::string_view member) {
  if (SameMemberName(member, "Document")) {
    if (!link_->browser) throw Error("浏览器已关闭");
    if (auto document = link_->browser->Document()) return DispatchPtr(std::move(document));
    return {};
  }
  throw UnknownMember(member);
}

Value FrameDispatch::Invoke(std::string_view member) {
  throw UnknownMember(member);
}

DocumentPtr MakeDocument(std::shared_ptr<const DocumentSnapshot> state,
                         std::shared_ptr<WeakBrowser> link) {
  return std::make_shared<SnapshotDocument>(std::move(state), std::move(link));
}

}  // namespace browser::webkit
