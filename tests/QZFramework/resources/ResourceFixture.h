#pragma once
// A content folder of real containers for resource tests: bundles written with the engine's zip
// writer under <packaged>/AssetBundle/, a manifest applied to the resource manager, and frame
// stepping until a load has finished.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QZFramework/resources/ITextureTarget.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZUtility/coroutine/CoroutineAgent.h"
#include "QZUtility/log/Common.h"
#include "engine/assets/ZipWriter.h"
#include "engine/core/Time.h"
#include "fixtures/EngineFixture.h"

namespace qztest {

using Bytes = std::vector<uint8_t>;
using Entry = std::pair<std::string, Bytes>;

inline Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Png(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 255);
  Bytes out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<Bytes*>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data),
                      static_cast<uint8_t*>(data) + size);
      },
      &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

// A mono 16-bit PCM WAV of silence.
inline Bytes Wav(int frames, int rate = 8000) {
  Bytes out;
  const auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const auto tag = [&out](std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
  };
  const uint32_t dataSize = static_cast<uint32_t>(frames) * 2;
  tag("RIFF");
  put(36 + dataSize, 4);
  tag("WAVEfmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate) * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(dataSize, 4);
  out.resize(out.size() + dataSize, 0);
  return out;
}

inline Bytes TemplateBytes(std::string_view name) {
  return TextBytes(R"({"qzTemplate": 1, "objects": [{"name": ")" + std::string(name) + R"("}]})");
}

// A raw image stand-in for texture users: remembers what it was told to show.
class TestRawImage final : public engine::Component, public QZ::Framework::ITextureTarget {
 public:
  void SetTexture(engine::Texture2D* texture) override {
    shown = texture;
    ++calls;
  }
  engine::Ref<engine::Texture2D> shown;
  int calls = 0;
};

class ResourceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("qz-resources-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "AssetBundle");
    engine::Application::SetDataPaths(root_.string(), (root_ / "save").string());
    QZ::Framework::ResourceManager::isEditor = false;
  }
  void TearDown() override {
    // Let every load in flight end and every waiter resume, so no task is left suspended when the
    // engine goes. The worker decodes in real time: under a sanitizer a second of quick frames may
    // not be enough.
    StepSeconds(1.0f);
    StepUntil([] {
      return QZ::Framework::AResourceBase<>::validLoaderCount() ==
                 QZ::Framework::AResourceBase<>::kMaxLoaderCount &&
             QZ::Framework::CoroutineAgent::ins()->GetCounts().total() == 0;
    });
    EngineTest::TearDown();
    std::filesystem::remove_all(root_);
  }

  // Writes AssetBundle/<lower-case name>.ab.
  void WriteBundle(std::string_view name, const std::vector<Entry>& entries) {
    engine::ZipWriter writer;
    for (const auto& [entryName, bytes] : entries) writer.Add(entryName, bytes);
    std::string error;
    const auto file = root_ / "AssetBundle" / (engine::AssetBundle::ToLowerAscii(name) + ".ab");
    ASSERT_TRUE(writer.Write(file.string(), error)) << error;
  }
  // Writes a file under the packaged data folder (or any folder given as an absolute path).
  void WriteFile(const std::filesystem::path& path, std::string_view text) {
    const auto file = path.is_absolute() ? path : root_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  // Writes Manifest.json and runs ResourceManager::Initialize to its end.
  bool Initialize(std::string_view manifest) {
    WriteFile("Manifest.json", manifest);
    auto initialize = QZ::Framework::ResourceManager::Initialize();
    EXPECT_TRUE(Finish(initialize));
    return initialize.IsCompleted() && initialize.Result();
  }
  static void ApplyManifest(std::string_view json) {
    QZ::Framework::VersionConfigData manifest;
    ASSERT_TRUE(QZ::Framework::VersionConfigData::TryFromJson(json, manifest)) << json;
    QZ::Framework::ResourceManager::_ApplyManifest(manifest);
  }
  static std::shared_ptr<QZ::Framework::ResourcePackage> Package(std::string_view key) {
    auto package = QZ::Framework::ResourceManager::GetPackage(key);
    EXPECT_NE(package, nullptr) << key;
    return package;
  }

  // Steps frames of 1/60 s until `done`. The engine decodes on a real worker thread, so the number
  // of frames a load takes varies; tests compare times with what the objects recorded instead.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 20000) {
    for (int frame = 0; frame < maxFrames && !done(); ++frame) {
      Step();
      std::this_thread::yield();
    }
    return done();
  }
  template <class T>
  bool Finish(const engine::Task<T>& task) {
    return StepUntil([&task] { return task.IsCompleted(); });
  }
  // Steps until Common::time is `seconds` past `since`.
  void StepUntilTime(float since, float seconds) {
    while (QZ::Framework::Common::time() < since + seconds) Step();
  }

  std::filesystem::path root_;
};

}  // namespace qztest
