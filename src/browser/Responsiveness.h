// Whether the page answers, without the engine: the layer's question out to the page, unanswered
// in time (the page is unresponsive, which is raised once) or answered, late or not; and the
// engine's own word that the page answers again or does not.
#pragma once

namespace browser {

class Responsiveness {
 public:
  // The layer would ask the page: true when a question is to go out, false while one is out.
  bool Ask();
  // The question went unanswered in time, or the engine says the page does not answer: true
  // when the page has become unresponsive, once until it answers again.
  bool Unanswered();
  // The question's answer came, however late, or the page's process ended, which ends the
  // question too: nothing waits any more.
  void Answered();
  // The page answers again by the engine's word, or its process has gone with the page.
  void Answering() { unresponsive_ = false; }

  bool Out() const { return out_; }
  bool Unresponsive() const { return unresponsive_; }

 private:
  bool out_ = false;           // a question has not been answered yet
  bool unresponsive_ = false;  // raised, and the page has not answered since
};

}  // namespace browser
