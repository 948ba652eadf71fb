// The demo booted by the runner against a real update server (nginx on loopback): version 1.0.0 is
// installed, 1.0.1 is published with `qzpack update` and signed; the first boot downloads and applies
// it behind the cover and runs the updated scripts, the second finds nothing new.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "tests/fixtures/NginxServer.h"

namespace fs = std::filesystem;

namespace {

std::string JsonString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out;
}

// Positions of `texts` in `output`, in order; fails the test when one is missing or out of order.
void ExpectInOrder(const std::string& output, std::initializer_list<std::string> texts) {
  size_t from = 0;
  for (const std::string& text : texts) {
    const size_t at = output.find(text, from);
    ASSERT_NE(at, std::string::npos) << "\"" << text << "\" missing after position " << from << " in:\n" << output;
    from = at + text.size();
  }
}

TEST(BootUpdateTest, FirstBootAppliesTheSignedUpdateAndTheSecondFindsNothingNew) {
  if (!qztest::NginxServer::Available()) GTEST_SKIP() << "no nginx";
  const fs::path scratch = qztest::ScratchDir("boot-update");
  const fs::path server = scratch / "server";
  fs::create_directories(server);
  qztest::NginxServer nginx({server.string(), "", false});
  ASSERT_TRUE(nginx.started()) << nginx.error();
  const std::string url = "http://127.0.0.1:" + std::to_string(nginx.port());

  auto pack = [](const std::string& args) {
    const auto r = qztest::RunProgram(QZPACK_PATH, args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.output;
  };
  pack("keygen " + (scratch / "keys").string());
  const fs::path src1 = scratch / "src1", src2 = scratch / "src2";
  fs::copy(fs::path(QZ_SOURCE_DIR) / "examples/demo", src1, fs::copy_options::recursive);
  qztest::WriteFile(src1 / "PreConfig/PreConfig.json",
                    "{\"HotUpdateUrl\": \"http://127.0.0.1:1/unused\", \"HotUpdatePublicKey\": \"" +
                        JsonString(qztest::ReadText(scratch / "keys/public.pem")) + "\"}");
  fs::copy(src1, src2, fs::copy_options::recursive);
  ASSERT_TRUE(qztest::ReplaceInFile(src2 / "qzpack.json", "\"version\": \"1.0.0\"", "\"version\": \"1.0.1\""));
  ASSERT_TRUE(qztest::ReplaceInFile(src2 / "Lua/Demo/Greeting.lua", "as shipped (1.0.0)", "updated (1.0.1)"));
  pack("build --quiet " + src1.string() + " " + (scratch / "v1").string());
  pack("build --quiet " + src2.string() + " " + (scratch / "v2").string());
  pack("update " + (scratch / "v1").string() + " " + (scratch / "v2").string() + " " + server.string() +
       " --platform LinuxPlayer --key " + (scratch / "keys/private.pem").string());

  // The runner flag points the content at this server's port.
  const std::string run = "--data " + (scratch / "v1").string() + " --save " + (scratch / "save").string() +
                          " --hot-update-url " + url + " --after-boot 0.5 --seconds 60";
  const auto first = qztest::RunProgram(QZGAME_PATH, run);
  EXPECT_EQ(first.status, 0) << first.output;
  ExpectInOrder(first.output, {"检查更新", "发现新版本，开始下载", "更新完成", "正在载入文件",
                               "[demo] Main.lua runs: scripts updated (1.0.1)", "WndHello: onInit",
                               "WndHello: onShow"});
  EXPECT_EQ(qztest::ReadText(scratch / "save/1.0.0/Version.txt").find("1.0.1"), 0u);

  const auto second = qztest::RunProgram(QZGAME_PATH, run);
  EXPECT_EQ(second.status, 0) << second.output;
  ExpectInOrder(second.output, {"检查更新", "已经是最新版本", "正在载入文件", "scripts updated (1.0.1)"});
  EXPECT_EQ(second.output.find("发现新版本"), std::string::npos);
  fs::remove_all(scratch);
}

TEST(BootUpdateTest, ABootWithoutContentFailsAtOnceWithItsReason) {
  const fs::path scratch = qztest::ScratchDir("boot-empty");
  const auto r = qztest::RunProgram(QZGAME_PATH, "--data " + (scratch / "none").string() + " --save " +
                                                     (scratch / "save").string() + " --seconds 30");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("qzgame: the boot failed: cannot open the container"), std::string::npos) << r.output;
  fs::remove_all(scratch);
}

}  // namespace
