// Unpacking a 100 MB update package against the `unzip` tool on the same file, in the same run.
//
// The package holds 200 container files of 512 KB: half of them text-like (deflate shrinks them to
// about a third), half random bytes (as compressed textures are). The measured side is
// PackageInstaller::Unpack with its checks (names, sizes, free space, CRC of every entry) into a
// fresh staging folder; the baseline is `unzip -q -o` into a fresh folder, which also checks CRCs.
// A second measured side unpacks on one thread, to show what the parallel inflate buys.
//
// Both sides are wall-clock times (the unpacker's threads and the unzip process do their work
// outside the benchmark thread, so CPU time would not see it); each side keeps its fastest
// iteration, and the output folders are removed outside the timed part.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "QZFramework/update/PackageInstaller.h"
#include "bench/BenchRatios.h"
#include "engine/assets/ZipWriter.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 200;
constexpr std::size_t kFileBytes = 512 << 10;

struct Fixture {
  fs::path root;
  std::string zip;

  Fixture() {
    root = fs::temp_directory_path() / ("qz-bench-unpack-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0, 255);
    static constexpr std::string_view kWords[] = {
        "asset ", "bundle ", "texture ", "{\"name\": ", "0.125, ",
        "\n  ",   "sprite_", "Material", "shader ",     "42, "};
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    engine::ZipWriter writer;
    for (int i = 0; i < kFiles; ++i) {
      std::vector<uint8_t> bytes;
      bytes.reserve(kFileBytes);
      if (i % 2 == 0) {
        while (bytes.size() < kFileBytes) {
          const std::string_view w = kWords[word(rng)];
          bytes.insert(bytes.end(), w.begin(), w.end());
          bytes.push_back(static_cast<uint8_t>('a' + byte(rng) % 26));
        }
        bytes.resize(kFileBytes);
      } else {
        for (std::size_t b = 0; b < kFileBytes; ++b)
          bytes.push_back(static_cast<uint8_t>(byte(rng)));
      }
      writer.Add("bundles/b" + std::to_string(i) + ".ab", std::move(bytes));
    }
    zip = (root / "package.zip").string();
    std::string error;
    if (!writer.Write(zip, error)) std::abort();
  }
  ~Fixture() { fs::remove_all(root); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The fastest wall time of each side, in seconds.
double g_unpack = std::numeric_limits<double>::infinity();
double g_unpackOneThread = std::numeric_limits<double>::infinity();
double g_unzip = std::numeric_limits<double>::infinity();

void RunUnpack(benchmark::State& state, int threads, double& best) {
  Fixture& f = Shared();
  const fs::path out = f.root / "staging";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    const auto start = Clock::now();
    const QZ::Framework::UnpackResult result =
        QZ::Framework::PackageInstaller::Unpack(f.zip, out.string(), {}, threads);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    if (!result.ok) state.SkipWithError(result.error.c_str());
  }
}

void BM_PackageInstallerUnpack(benchmark::State& state) { RunUnpack(state, 0, g_unpack); }
void BM_PackageInstallerUnpackOneThread(benchmark::State& state) {
  RunUnpack(state, 1, g_unpackOneThread);
}

void BM_UnzipTool(benchmark::State& state) {
  Fixture& f = Shared();
  const fs::path out = f.root / "unzip";
  const std::string command = "unzip -q -o '" + f.zip + "' -d '" + out.string() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    g_unzip = std::min(g_unzip, std::chrono::duration<double>(Clock::now() - start).count());
    if (status != 0) state.SkipWithError("unzip failed");
  }
}

BENCHMARK(BM_PackageInstallerUnpack)
    ->Apply(qzbench::Timed)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageInstallerUnpackOneThread)
    ->Apply(qzbench::Timed)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipTool)->Apply(qzbench::Timed)->UseRealTime()->Unit(benchmark::kMillisecond);

std::function<std::optional<double>(const qzbench::CapturingReporter&)> WallRatio(
    const double& measured, const double& baseline) {
  return [&measured, &baseline](const qzbench::CapturingReporter&) -> std::optional<double> {
    if (!std::isfinite(measured) || !std::isfinite(baseline) || baseline <= 0) return std::nullopt;
    return measured / baseline;
  };
}

}  // namespace

int main(int argc, char** argv) {
  // A 100 MB iteration takes a good fraction of a second: a few repetitions of one iteration each
  // (a flag given on the command line still wins).
  std::vector<char*> args{argv[0]};
  static char repetitions[] = "--benchmark_repetitions=7";
  static char minTime[] = "--benchmark_min_time=0.000001";
  args.push_back(repetitions);
  args.push_back(minTime);
  args.insert(args.end(), argv + 1, argv + argc);
  Shared();
  return qzbench::RunWithRatios(
      static_cast<int>(args.size()), args.data(),
      {{"unpack_100MB_vs_unzip", 0.5, WallRatio(g_unpack, g_unzip)},
       {"unpack_100MB_one_thread_vs_unzip", 1.0, WallRatio(g_unpackOneThread, g_unzip)}});
}
