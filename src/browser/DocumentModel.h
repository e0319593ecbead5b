// The control's small document model: late-bound objects, documents, their body and window.
#pragma once

#include "browser/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace browser {

class Dispatch;
using DispatchPtr = std::shared_ptr<Dispatch>;

// What a late-bound member gives back: nothing, a number, a text or another object.
using Value = std::variant<std::monostate, std::int64_t, std::string, DispatchPtr>;

// An object whose members are invoked by name. Names match without regard to letter case.
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // Invokes the member as a method without arguments or reads it as a property, whichever the
  // object offers, and returns its value. Throws UnknownMember when the name is not known.
  virtual Value Invoke(std::string_view member) = 0;
};

// True when the two names are the same, ASCII letter case ignored (member names are ASCII).
bool SameMemberName(std::string_view a, std::string_view b);

// The value as a 32-bit integer; an error when it is not a number.
std::int32_t ToInt32(const Value& value);
// The value as an object; none for an empty value, an error for a number or a text.
DispatchPtr ToDispatch(const Value& value);

// The markup element of a document (its body).
class Element {
 public:
  virtual ~Element() = default;
  virtual std::string InnerHtml() const = 0;
};

// Outcome of a script run: nothing on success, the engine's message on failure.
using ScriptDone = std::function<void(const std::optional<std::string>& error)>;

// The window of a top-level document.
class HtmlWindow {
 public:
  virtual ~HtmlWindow() = default;
  // Runs the code in the page. Returns at once; `done` is called on the main thread once the
  // engine has run it, also when the view is gone by then (with an error).
  virtual void ExecScript(const std::string& code, const std::string& language,
                          ScriptDone done) = 0;
};

// The HTML view of a document. The reads are of the view's latest snapshot.
class HtmlDocument {
 public:
  virtual ~HtmlDocument() = default;
  virtual std::string Url() const = 0;
  virtual std::string Title() const = 0;
  // None while the document has no body element.
  virtual std::shared_ptr<Element> Body() const = 0;
  virtual std::shared_ptr<HtmlWindow> ParentWindow() const = 0;
};

// A document as the control holds it. Also late-bound: an HTML document knows "Frames", whose
// value knows "Length"; a document of another kind knows neither.
class Document : public Dispatch {
 public:
  // The HTML view of the document, or none when it is a document of another kind.
  virtual std::shared_ptr<HtmlDocument> AsHtmlDocument() = 0;
};
using DocumentPtr = std::shared_ptr<Document>;

}  // namespace browser
