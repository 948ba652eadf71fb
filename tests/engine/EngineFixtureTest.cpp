// The test fixture's own rule: a test fails on an Error or Exception entry it did not declare, and
// on a declaration the log does not meet. A probe fixture runs by hand (SetUp, body, TearDown) while
// its failures are intercepted, as a newly added test would run.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using engine::Debug;
using engine::LogType;

namespace {

// Not registered with a TEST macro, so gtest does not run it by itself. The using declarations sit
// in the public part so that the case lambdas, which are not members, can reach these names.
class Probe : public qztest::EngineTest {
 public:
  explicit Probe(std::function<void(Probe&)> body) : body_(std::move(body)) {}
  void TestBody() override { body_(*this); }
  // TearDown belongs to the run because entries logged while the engine goes, such as the one from
  // ErrorsOnDestroy, come only after the body.
  void RunWhole() {
    SetUp();
    TestBody();
    TearDown();
  }
  using EngineTest::ExpectLogged;
  using EngineTest::kAtLeastOnce;
  using EngineTest::log_;

 private:
  std::function<void(Probe&)> body_;
};

// Logs while the engine goes, after the test body.
class ErrorsOnDestroy : public engine::Behaviour {
 public:
  void OnDestroy() override { Debug::LogError("gone badly"); }
};

// The failures a probe test reports (the fixture reports all of its findings as one), or that
// `work` reports.
std::vector<std::string> FailuresOf(const std::function<void()>& work) {
  testing::TestPartResultArray results;
  {
    // Failures go into results only while this object lives. The block ends the interception
    // before the checks below, so that a failure of those checks reaches the real test instead of
    // being swallowed. Failures on other threads are not caught.
    testing::ScopedFakeTestPartResultReporter intercept(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    work();
  }
  std::vector<std::string> failures;
  for (int i = 0; i < results.size(); ++i) {
    // A probe is expected to report through EXPECT-style failures; a fatal one would be flagged
    // here.
    EXPECT_TRUE(results.GetTestPartResult(i).nonfatally_failed());
    failures.push_back(results.GetTestPartResult(i).message());
  }
  return failures;
}

std::vector<std::string> FailuresOf(const std::function<void(Probe&)>& body) {
  // The probe is a temporary destroyed within the lambda, so anything reported by its destructor
  // is intercepted as well.
  return FailuresOf([&] { Probe(body).RunWhole(); });
}

TEST(EngineFixtureTest, UndeclaredErrorsAndUnmetDeclarationsFailTheTest) {
  struct Case {
    const char* name;
    std::function<void(Probe&)> body;
    const char* failure;  // nullptr: the test passes
  };
  // The cases pin down the matching rules. The text is a substring ("boo" covers "boom"), the type
  // must agree, and a count is exact, so 2 declared and 3 logged fails. A declaration may come
  // after its entry. Clearing the log empties what queries see but does not excuse an error
  // already logged.
  const std::vector<Case> cases = {
      {"an undeclared error", [](Probe&) { Debug::LogError("boom"); },
       "undeclared Error entry: boom"},
      {"an undeclared exception", [](Probe&) { Debug::LogException(std::runtime_error("bang")); },
       "undeclared Exception entry: bang"},
      {"an error while the engine goes",
       [](Probe&) { engine::GameObject::Create("x")->AddComponent<ErrorsOnDestroy>(); },
       "undeclared Error entry: gone badly"},
      {"an error the queries no longer see",
       [](Probe& t) {
         Debug::LogError("boom");
         t.log_.Clear();
       },
       "undeclared Error entry: boom"},
      {"a declared error",
       [](Probe& t) {
         t.ExpectLogged(LogType::Error, "boo");
         Debug::LogError("boom");
       },
       nullptr},
      {"a declaration after the entry",
       [](Probe& t) {
         Debug::LogException(std::runtime_error("bang"));
         t.ExpectLogged(LogType::Exception, "bang");
       },
       nullptr},
      {"a declared error that never comes",
       [](Probe& t) { t.ExpectLogged(LogType::Error, "boom"); },
       "ExpectLogged(Error, \"boom\", 1) saw 0"},
      {"one entry more than declared",
       [](Probe& t) {
         t.ExpectLogged(LogType::Error, "boom", 2);
         for (int i = 0; i < 3; ++i) Debug::LogError("boom");
       },
       "ExpectLogged(Error, \"boom\", 2) saw 3"},
      {"at least once",
       [](Probe& t) {
         t.ExpectLogged(LogType::Error, "boom", Probe::kAtLeastOnce);
         for (int i = 0; i < 3; ++i) Debug::LogError("boom");
       },
       nullptr},
      {"a declaration of another type",
       [](Probe& t) {
         t.ExpectLogged(LogType::Warning, "boom", Probe::kAtLeastOnce);
         Debug::LogWarning("boom");
         Debug::LogError("boom");
       },
       "undeclared Error entry: boom"},
      {"warnings and lines",
       [](Probe&) {
         Debug::LogWarning("careful");
         Debug::Log("fine");
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failures = FailuresOf(c.body);
    if (!c.failure) {
      EXPECT_THAT(failures, testing::IsEmpty());
      continue;
    }
    // Exactly one failure is required, so an extra finding beside the expected one also fails the
    // case.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], testing::HasSubstr(c.failure));
  }
}

TEST(EngineFixtureTest, ABareCaptureChecksWhenItGoes) {
  const auto failures = FailuresOf([] {
    // No fixture is involved: the capture goes out of scope at the end of the lambda, and its
    // check runs then, still inside the interception.
    qztest::LogCapture log;
    Debug::LogError("boom");
  });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_THAT(failures[0], testing::HasSubstr("undeclared Error entry: boom"));
}

}  // namespace
