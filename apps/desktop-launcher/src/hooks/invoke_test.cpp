/*
 * Checks that the resolver and the scheme responder answer once, by collecting in a vector what
 * their sinks receive.
 */
#include "hooks/invoke.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "hooks/uri_scheme.hpp"

namespace harventa::app {
namespace {

TEST(InvokeResolver, AnswersOnceAndKeepsTheRecordsKeyOrder) {
  std::vector<InvokeAnswer> answers;
  InvokeResolver resolver([&](InvokeAnswer answer) { answers.push_back(std::move(answer)); });
  core::Json record = core::Json::object();
  // The keys are set against alphabetical order, so a writer that sorted them would fail the
  // comparison below.
  record["zeta"] = 1;
  record["alpha"] = 2;
  resolver.resolve(record);
  // A later answer, even of the other kind, must be dropped and leave the resolved one in place.
  resolver.reject_text("too late");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(std::get<InvokeResolved>(answers[0]).json, R"({"zeta":1,"alpha":2})");
}

TEST(InvokeResolver, TheShellsTextTravelsAsAJsonString) {
  std::vector<InvokeAnswer> answers;
  InvokeResolver([&](InvokeAnswer answer) {
    answers.push_back(std::move(answer));
  }).reject_text("command \"x\" not found");
  // The quotes inside the text come out escaped, with one more pair around the whole.
  EXPECT_EQ(std::get<InvokeRejected>(answers.at(0)).json, R"("command \"x\" not found")");
}

TEST(InvokeResolver, ACallDroppedUnansweredIsRejected) {
  std::vector<InvokeAnswer> answers;
  {
    InvokeResolver resolver([&](InvokeAnswer answer) { answers.push_back(std::move(answer)); });
    // Both copies share one state, so the end of this block must give one rejection and not two.
    InvokeResolver copy = resolver;
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(std::get<InvokeRejected>(answers[0]).json, R"("the command ended without an answer")");
}

TEST(UriSchemeResponder, ADroppedRequestIsAnEmptyNotFound) {
  std::vector<UriSchemeResponse> responses;
  {
    // The sink runs when the responder ends with this block, so the vector it fills is declared
    // outside.
    UriSchemeResponder responder([&](UriSchemeResponse r) { responses.push_back(std::move(r)); });
  }
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].status, 404);
  EXPECT_TRUE(responses[0].body.empty());
}

}  // namespace
}  // namespace harventa::app
