// Whether the page answers, for sequences of the layer's questions, their answers, the time-outs
// and the engine's word: when a question goes out, and when the page is raised as unresponsive.
#include "browser/Responsiveness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using browser::Responsiveness;
using Lines = std::vector<std::string>;
using Step = std::function<void(Responsiveness&, Lines&)>;

const Step kAsk = [](Responsiveness& page, Lines& out) {
  out.push_back(page.Ask() ? "asked" : "still out");
};
// The question's time is up, or the engine says the page does not answer.
const Step kUnanswered = [](Responsiveness& page, Lines& out) {
  if (page.Unanswered()) out.push_back("unresponsive");
};
const Step kAnswered = [](Responsiveness& page, Lines&) { page.Answered(); };
const Step kAnswering = [](Responsiveness& page, Lines&) { page.Answering(); };

struct Case {
  const char* name;
  std::vector<Step> steps;
  Lines expected;
};

TEST(Responsiveness, QuestionsAndAnswers) {
  const std::vector<Case> cases = {
      {"answered in time: nothing raised, the next question goes out",
       {kAsk, kAnswered, kAsk},
       {"asked", "asked"}},
      {"one question at a time", {kAsk, kAsk, kAsk}, {"asked", "still out", "still out"}},
      {"unanswered: raised once, and no new question while it is out",
       {kAsk, kUnanswered, kAsk, kUnanswered},
       {"asked", "unresponsive", "still out"}},
      {"answered late: raised again the next time it does not answer",
       {kAsk, kUnanswered, kAnswered, kAsk, kUnanswered},
       {"asked", "unresponsive", "asked", "unresponsive"}},
      {"the engine's word that it answers clears it, but the question stays out",
       {kAsk, kUnanswered, kAnswering, kAsk, kUnanswered},
       {"asked", "unresponsive", "still out", "unresponsive"}},
      {"the engine's word alone, without a question",
       {kUnanswered, kUnanswered, kAnswering, kUnanswered},
       {"unresponsive", "unresponsive"}},
  };
  for (const auto& test : cases) {
    Responsiveness page;
    Lines out;
    for (const auto& step : test.steps) step(page, out);
    EXPECT_EQ(out, test.expected) << test.name;
  }
}

}  // namespace
