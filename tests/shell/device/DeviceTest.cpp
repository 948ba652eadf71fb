// Device as scripts use it, and OpenURL through a fake opener on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Clipboard.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "fixtures/LuaFixture.h"
#include "shell/device/Device.h"

namespace {

namespace fs = std::filesystem;
using QZ::Framework::Device;

class DeviceTest : public qztest::LuaTest {};

TEST_F(DeviceTest, SettingsFromLua) {
  EXPECT_EQ(Run("Device.copyText = 'copied 文字'\n"
                "Device.targetFrameRate = 30\n"
                "Device.SetBrightness(0.25)\n"
                "return Device.copyText, Device.targetFrameRate, Screen.brightness"),
            "copied 文字 30 0.25");
  EXPECT_EQ(engine::Clipboard::systemCopyBuffer(), "copied 文字");
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
  EXPECT_EQ(Run("Device.targetFrameRate = 0; Device.SetBrightness(-1)\n"
                "return Device.targetFrameRate, Screen.brightness"),
            "0 -1");
}

// A cap of 0 lets the real-time loop run frames back to back: 20,000 frames would take over five
// minutes at 60 per second (and trip the test's time-out), at once they take a fraction of it.
TEST_F(DeviceTest, NoCapRunsFramesWithoutPacing) {
  EXPECT_EQ(Run("Device.targetFrameRate = 0"), "");
  EXPECT_EQ(engine_->Run({20000, -1}), 20000);
}

TEST_F(DeviceTest, GarbageCollectRunsAFullLuaCollection) {
  EXPECT_EQ(Run("local weak = setmetatable({}, {__mode = 'v'})\n"
                "weak[1] = {}\n"
                "Device.GarbageCollect()\n"
                "return weak[1] == nil"),
            "true");
}

TEST_F(DeviceTest, OpenUrlHeadlessRecordsAndRefusesBadInput) {
  struct Case {
    const char* url;
    const char* logged;  // nullptr: recorded
  };
  const Case cases[] = {
      {"https://example.test/a?b=1", nullptr},
      {"", "参数错误"},
      {"--help", "OpenURL refused an address that starts with '-': --help"},
      {"mailto:someone@example.test", nullptr},
  };
  for (const Case& c : cases) {
    if (c.logged) ExpectLogged(engine::LogType::Error, c.logged);
    EXPECT_EQ(Run(std::string("Device.OpenURL('") + c.url + "')"), "") << c.url;
  }
  EXPECT_EQ(Run("local u = Device.openedUrls; return #u, u[1], u[2]"),
            "2 https://example.test/a?b=1 mailto:someone@example.test");
}

// The desktop opener starts xdg-open found on PATH with the url as its one argument, no shell: a
// url with spaces, quotes and shell syntax arrives byte for byte and nothing of it runs.
TEST_F(DeviceTest, DesktopOpenerPassesTheUrlAsOneArgument) {
  const fs::path dir = fs::temp_directory_path() / ("qz-opener-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path out = dir / "args.txt";
  {
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << "'\n";
  }
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  const std::string marker = (dir / "ran").string();
  const std::string url = "https://example.test/a b?q='x' \"y\" $(touch " + marker + ") `touch " +
                          marker + "`; touch " + marker;

  Device::SetOpener(Device::DesktopOpener());
  Device::OpenURL(url);
  EXPECT_EQ(Device::ReapOpeners(true), 0);
  ::setenv("PATH", oldPath.c_str(), 1);

  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_TRUE(Device::openedUrls().empty());

  ExpectLogged(engine::LogType::Error, "OpenURL: cannot start qz-no-such-opener");
  ExpectLogged(engine::LogType::Error, "OpenURL could not open https://example.test/");
  Device::SetOpener([](const std::string& u) { return Device::Spawn("qz-no-such-opener", u); });
  Device::OpenURL("https://example.test/");
  Device::SetOpener({});
  fs::remove_all(dir);
}

}  // namespace
