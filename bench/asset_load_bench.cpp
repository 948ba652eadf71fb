// Loading small assets from containers against reading the same bytes straight from disk.
//
// 1,000 files of 1-8 KB, spread over 10 containers written as qzpack writes them. A game's small
// assets are mostly images and sounds, whose formats are compressed already: here their bytes are
// incompressible, named .png and .ogg in turn, so the containers store them as they are. The
// baseline reads every file with stdio; the measured side opens the 10 containers, loads every asset
// as a text asset (one read and CRC check each) and closes them again, destroying what they made,
// so every iteration loads from scratch. For the record, the same with text (.bytes of printable
// characters, which the containers deflate): asset_load_deflated_vs_disk_read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRatios.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/ZipWriter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {
namespace fs = std::filesystem;

constexpr int kContainers = 10;
constexpr int kPerContainer = 100;

// One set of files and containers: incompressible bytes named as compressed formats, or text.
struct Files {
  std::vector<std::string> files;       // plain copies on disk
  std::vector<std::string> containers;  // .ab paths
  std::vector<std::vector<std::string>> names;
};

struct Fixture {
  fs::path root;
  Files compressed, text;

  Fixture() {
    root = fs::temp_directory_path() / ("qz-bench-assets-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "plain");
    Make(compressed, "packed", true);
    Make(text, "text", false);
  }
  void Make(Files& set, const std::string& prefix, bool incompressible) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> size(1024, 8192), printable(32, 126), any(0, 255);
    for (int c = 0; c < kContainers; ++c) {
      engine::ZipWriter writer(engine::ZipWriter::Method::StoreCompressedFormats);
      set.names.emplace_back();
      for (int i = 0; i < kPerContainer; ++i) {
        std::string bytes(static_cast<std::size_t>(size(rng)), ' ');
        for (char& ch : bytes) ch = static_cast<char>(incompressible ? any(rng) : printable(rng));
        const std::string name = "asset" + std::to_string(i) +
                                 (!incompressible ? ".bytes"
                                  : i % 2         ? ".ogg"
                                                  : ".png");
        const fs::path plain = root / "plain" / (prefix + std::to_string(c) + "_" + name);
        std::ofstream(plain, std::ios::binary) << bytes;
        set.files.push_back(plain.string());
        writer.Add(name, std::string_view(bytes));
        set.names.back().push_back(name);
      }
      const std::string path = (root / (prefix + std::to_string(c) + ".ab")).string();
      std::string error;
      writer.Write(path, error);
      set.containers.push_back(path);
    }
  }
  ~Fixture() { fs::remove_all(root); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void ReadFiles(benchmark::State& state, const Files& set) {
  std::vector<char> buffer;
  for (auto _ : state) {
    std::size_t total = 0;
    for (const std::string& file : set.files) {
      FILE* fp = std::fopen(file.c_str(), "rb");
      std::fseek(fp, 0, SEEK_END);
      buffer.resize(static_cast<std::size_t>(std::ftell(fp)));
      std::fseek(fp, 0, SEEK_SET);
      total += std::fread(buffer.data(), 1, buffer.size(), fp);
      std::fclose(fp);
    }
    benchmark::DoNotOptimize(total);
  }
}

void LoadAssets(benchmark::State& state, const Files& set) {
  engine::Engine eng;
  eng.LoadFirstScene();
  for (auto _ : state) {
    std::size_t total = 0;
    for (int c = 0; c < kContainers; ++c) {
      engine::AssetBundle* bundle =
          engine::AssetBundle::LoadFromFile(set.containers[static_cast<std::size_t>(c)]);
      for (const std::string& name : set.names[static_cast<std::size_t>(c)])
        total += bundle->LoadAsset<engine::TextAsset>(name)->bytes().size();
      bundle->Unload(true);
    }
    eng.Tick(0);  // frees what was destroyed, as a frame does
    benchmark::DoNotOptimize(total);
  }
}

void BM_ReadFilesFromDisk(benchmark::State& state) { ReadFiles(state, fixture().compressed); }
void BM_LoadAssetsFromContainers(benchmark::State& state) {
  LoadAssets(state, fixture().compressed);
}
void BM_ReadTextFilesFromDisk(benchmark::State& state) { ReadFiles(state, fixture().text); }
void BM_LoadDeflatedTextAssets(benchmark::State& state) { LoadAssets(state, fixture().text); }

BENCHMARK(BM_ReadFilesFromDisk)->Apply(qzbench::Timed);
BENCHMARK(BM_LoadAssetsFromContainers)->Apply(qzbench::Timed);
BENCHMARK(BM_ReadTextFilesFromDisk)->Apply(qzbench::Timed);
BENCHMARK(BM_LoadDeflatedTextAssets)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  engine::Debug::SetConsoleOutput(false);
  return qzbench::RunWithRatios(
      argc, argv,
      {{"asset_load_vs_disk_read", 2,
        qzbench::TimeRatio("BM_LoadAssetsFromContainers", "BM_ReadFilesFromDisk")},
       {"asset_load_deflated_vs_disk_read", 3,
        qzbench::TimeRatio("BM_LoadDeflatedTextAssets", "BM_ReadTextFilesFromDisk")}});
}
