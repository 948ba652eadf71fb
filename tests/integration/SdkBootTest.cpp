// The boot's SDK bridge in the runner: bound to the sample Java agent with --sdk-class-path, and a
// boot that goes on when the Java VM cannot be had.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "integration/ProcessRun.h"

namespace fs = std::filesystem;

namespace {

using qztest::RunResult;

class SdkBoot : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = qztest::ScratchDir("sdk-boot");
    const RunResult r = qztest::RunProgram(
        QZPACK_PATH, "build --quiet " + (fs::path(QZ_SOURCE_DIR) / "examples" / "demo").string() +
                         " " + (scratch_ / "demo").string());
    ASSERT_EQ(r.status, 0) << r.output;
    std::ofstream(scratch_ / "done.lua") << "print('the test script ran')\n";
  }
  static void TearDownTestSuite() { fs::remove_all(scratch_); }

  // Boots the demo with the sample agent's class path, JAVA_HOME as given.
  static RunResult Boot(const std::string& javaHome) {
    static int run = 0;
    const fs::path save = scratch_ / ("save-" + std::to_string(++run));
    return qztest::RunProgram("JAVA_HOME=" + javaHome + " " + QZGAME_PATH,
                              "--data " + (scratch_ / "demo").string() + " --save " +
                                  save.string() + " --sdk-class-path " + QZ_SDK_AGENT_JAR +
                                  " --test " + (scratch_ / "done.lua").string());
  }

  static inline fs::path scratch_;
};

TEST_F(SdkBoot, TheBootBindsTheSampleAgentFromTheClassPath) {
  const RunResult r = Boot(QZ_TEST_JAVA_HOME);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("[Error] _androidSdkObject 不为 null"));
  EXPECT_THAT(r.output,
              testing::HasSubstr("bindNativeSdk: bridge for com.qz.player.QZPlayerActivity"));
  EXPECT_THAT(r.output, testing::HasSubstr("the test script ran"));
  EXPECT_THAT(qztest::UndeclaredErrorLines(
                  r.output, {"customConfig.needSkipHotUpdate", "_androidSdkObject 不为 null"}),
              testing::IsEmpty())
      << r.output;
}

TEST_F(SdkBoot, WithoutAJavaVmTheBootLogsWhyAndGoesOnWithoutTheBridge) {
  const RunResult r = Boot("/nowhere");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, testing::HasSubstr("no Java VM: /nowhere/lib/server/libjvm.so (from "
                                           "JAVA_HOME) is not there"));
  EXPECT_THAT(r.output, testing::Not(testing::HasSubstr("bindNativeSdk")));
  EXPECT_THAT(r.output, testing::HasSubstr("the test script ran"));
  EXPECT_THAT(
      qztest::UndeclaredErrorLines(r.output, {"customConfig.needSkipHotUpdate", "no Java VM"}),
      testing::IsEmpty())
      << r.output;
}

}  // namespace
