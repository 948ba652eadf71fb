/*
 * Table-driven checks of how a device version and a server config become an ordered queue of
 * package file names that ends at the latest version. The table gives the expected queue or a
 * failure for chains of single steps, batches and refused server texts. A second test sizes its
 * histories from the planner's round cap, and a third calls the version text filter directly,
 * without the engine fixture.
 */
#include "QZFramework/update/UpdatePlan.h"

#include <gtest/gtest.h>

#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;

namespace {

// The nested braces of config give the latest version, the history list, then the batches as begin
// and end pairs. Where reaches is false, the expected queue is empty and an error text must be
// set.
struct PlanCase {
  const char* name;
  const char* device;
  UpdateConfigData config;
  bool reaches;
  std::vector<std::string> queue;
};

const std::vector<std::string> kHistory = {"1.0.0", "1.0.1", "1.0.2", "1.0.3"};

// A batch package is named after both its ends, a single step after the version it arrives at. In
// BatchThenStep the batch takes 1.0.0 to 1.0.2 and one step adds 1.0.3. In BatchWrittenDifferently
// the batch begins at 1.0, which is a smaller version than 1.0.0, so it does not match the device
// and two single steps are used.
std::vector<PlanCase> Cases() {
  return {
      {"BatchThenStep",
       "1.0.0",
       {"1.0.3", kHistory, {{"1.0.0", "1.0.2"}}},
       true,
       {"1.0.0 - 1.0.2.zip", "1.0.3.zip"}},
      {"StepsOnly",
       "1.0.0",
       {"1.0.3", kHistory, {}},
       true,
       {"1.0.1.zip", "1.0.2.zip", "1.0.3.zip"}},
      {"LongerOfTwoBatches",
       "1.0.0",
       {"1.0.8", {"1.0.0", "1.0.5", "1.0.7", "1.0.8"}, {{"1.0.0", "1.0.5"}, {"1.0.0", "1.0.7"}}},
       true,
       {"1.0.0 - 1.0.7.zip", "1.0.8.zip"}},
      {"EqualEndsTakeTheEarlierBatch",
       "1.0.0",
       {"1.0.2", kHistory, {{"1.0.0", "1.0.2"}, {"1.0.0", "1.0.02"}}},
       true,
       {"1.0.0 - 1.0.2.zip"}},
      {"BatchWrittenDifferently",
       "1.0.0",
       {"1.0.2", kHistory, {{"1.0", "1.0.2"}}},
       true,
       {"1.0.1.zip", "1.0.2.zip"}},
      {"NothingNewerCannotReachLatest", "1.0.3", {"1.0.4", kHistory, {}}, false, {}},
      {"EmptyHistory", "1.0.0", {"1.0.1", {}, {}}, false, {}},
      // Batches that would loop or overshoot are not taken.
      {"BatchEndingAtItsBegin",
       "1.0.0",
       {"1.0.1", {"1.0.0", "1.0.1"}, {{"1.0.0", "1.0.0"}}},
       true,
       {"1.0.1.zip"}},
      {"BatchEndingBeforeItsBegin",
       "1.0.2",
       {"1.0.3", kHistory, {{"1.0.2", "1.0.1"}}},
       true,
       {"1.0.3.zip"}},
      {"BatchEndThatDoesNotParse",
       "1.0.0",
       {"1.0.1", {"1.0.0", "1.0.1"}, {{"1.0.0", "x"}}},
       true,
       {"1.0.1.zip"}},
      {"BatchBeyondLatest",
       "1.0.0",
       {"1.0.1", {"1.0.0", "1.0.1", "1.0.2"}, {{"1.0.0", "1.0.2"}}},
       true,
       {"1.0.1.zip"}},
      {"EveryHistoryEntryNewerThanTheDevice",
       "0.9",
       {"1.0.1", {"1.0.0", "1.0.1"}, {}},
       true,
       {"1.0.0.zip", "1.0.1.zip"}},
      {"HistoryBeyondLatestIsNotUsed", "1.0.0", {"1.0.1", {"1.0.0", "1.0.2"}, {}}, false, {}},
      // Server texts that would not be safe file names are skipped.
      {"UnsafeHistoryEntry",
       "1.0.0",
       {"1.0.2", {"1.0.0", "../../1", "1.0.2"}, {}},
       true,
       {"1.0.2.zip"}},
      {"UnsafeBatchBegin",
       "1.0.0",
       {"1.0.2", {"1.0.0", "1.0.2"}, {{"1.0.0/..", "1.0.2"}}},
       true,
       {"1.0.2.zip"}},
      {"UnsafeLatest", "1.0.0", {"1.0.2?x", {"1.0.0", "1.0.2"}, {}}, false, {}},
  };
}

class UpdatePlanTest : public qztest::EngineTest {};

}  // namespace

TEST_F(UpdatePlanTest, PlansTheChainOrFailsWhenItCannotReachLatest) {
  // Each refused text is logged with the config field it came from. Batches that merely loop or
  // overshoot have no entry here.
  ExpectLogged(engine::LogType::Error, "服务器版本号无效(endVersion): x");
  ExpectLogged(engine::LogType::Error, "服务器版本号无效(versionHistoryList): ../../1");
  ExpectLogged(engine::LogType::Error, "服务器版本号无效(beginVersion): 1.0.0/..");
  ExpectLogged(engine::LogType::Error, "服务器版本号无效(latestVersion): 1.0.2?x");
  for (const PlanCase& c : Cases()) {
    // The queue starts filled to show that Build replaces old content, also when it fails.
    std::vector<std::string> queue{"stale"};
    std::string error;
    EXPECT_EQ(UpdatePlan::Build(Version(c.device), c.config, queue, error), c.reaches) << c.name;
    EXPECT_EQ(queue, c.queue) << c.name;
    EXPECT_EQ(error.empty(), c.reaches) << c.name << ": " << error;
  }
}

TEST_F(UpdatePlanTest, LongChainsEndWithinTheRoundCap) {
  UpdateConfigData config;
  // The bound is inclusive, so the history has two entries more than the cap. With a cap of 3 it
  // would run from 1.0 to 1.4, which takes four steps from 1.0, one too many.
  for (int i = 0; i <= UpdatePlan::kMaxRounds + 1; ++i)
    config.versionHistoryList.push_back("1." + std::to_string(i));
  config.latestVersion = config.versionHistoryList.back();
  std::vector<std::string> queue;
  std::string error;
  EXPECT_FALSE(UpdatePlan::Build(Version("1.0"), config, queue, error));
  // The word for rounds in the message shows that the cap ended the plan, not some other failure.
  EXPECT_NE(error.find("轮"), std::string::npos) << error;
  EXPECT_TRUE(queue.empty());

  // Now exactly as many steps as the cap remain after 1.0, so the same start succeeds.
  config.versionHistoryList.resize(UpdatePlan::kMaxRounds + 1);
  config.latestVersion = config.versionHistoryList.back();
  EXPECT_TRUE(UpdatePlan::Build(Version("1.0"), config, queue, error)) << error;
  EXPECT_EQ(queue.size(), static_cast<std::size_t>(UpdatePlan::kMaxRounds));
}

TEST(UpdatePlanVersionText, OnlyDigitsAndSingleDotsAreSafe) {
  for (const char* text : {"1", "1.0.12", "0.1.0.0"})
    EXPECT_TRUE(UpdatePlan::IsSafeVersionText(text)) << text;
  // This filter is stricter than Version parsing, which accepts a leading space or plus sign.
  // Digits and dots alone are not enough either: 1.99999999999 has a part beyond 32 bits.
  for (const char* text : {"", ".1", "1.", "1..2", " 1.0", "+1.0", "1.0/..", "1.0 - 1.0.2",
                           "1.99999999999", "1.0\n", "1.0%2F"}) {
    EXPECT_FALSE(UpdatePlan::IsSafeVersionText(text)) << text;
  }
}
