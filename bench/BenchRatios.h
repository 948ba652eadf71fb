#pragma once
// Ratio reporting shared by the bench programs.
//
// Absolute times depend on the machine; a ratio against a baseline measured in the same run much
// less so. Each program registers its benchmarks with ->Apply(qzbench::Timed), then calls
// RunWithRatios from main; after Google Benchmark's table it prints, per ratio:
//   ratio <name> = <value>
//   target <= <limit>
// and a closing "result:" line. The exit code is 0 whenever the benchmarks ran: a ratio over its
// target is reported, not failed, because a noisy machine can push any single run over.
//
// How a benchmark's time is taken:
// - CPU time per iteration (the benchmarks are single-threaded; CPU time leaves out the time the
//   thread spends descheduled).
// - The fastest of many short repetitions: noise only ever adds time. The repetitions of all the
//   benchmarks are interleaved at random, so a slow stretch of the machine hits every side alike.
// - Those run settings are default flags: the usual --benchmark_* flags on the command line still
//   override them.
// - A ratio whose benchmarks were filtered out prints "n/a".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzbench {

// Adds the "min" statistic that ratios are computed from.
inline void Timed(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// Keeps the fastest per-iteration CPU time (seconds) of every benchmark, by name: from its "min"
// aggregate, or from its single runs when those are all there is.
class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      // Seconds: the adjusted time is in the run's display unit.
      const double seconds =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto [it, inserted] = seconds_.try_emplace(run.run_name.function_name, seconds);
      if (!inserted) it->second = std::min(it->second, seconds);
    }
  }

  // Seconds per iteration of the benchmark registered as `name` (without arguments or suffixes).
  std::optional<double> Seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    if (it == seconds_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

struct Ratio {
  std::string name;
  double target;  // the ratio is within target when value <= target
  // Null when the benchmarks it needs did not run.
  std::function<std::optional<double>(const CapturingReporter&)> value;
};

// measured / baseline, from two benchmarks' times.
inline std::function<std::optional<double>(const CapturingReporter&)> TimeRatio(
    std::string measured, std::string baseline) {
  return [measured = std::move(measured),
          baseline = std::move(baseline)](const CapturingReporter& r) -> std::optional<double> {
    auto m = r.Seconds(measured), b = r.Seconds(baseline);
    if (!m || !b || *b <= 0) return std::nullopt;
    return *m / *b;
  };
}

// The library applies --benchmark_color only to its own reporter, so read it here: colour on a
// terminal by default, never in a pipe or file.
inline benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv) {
  constexpr std::string_view kFlag = "--benchmark_color=";
  std::string_view color = "auto";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, kFlag.size()) == kFlag) color = arg.substr(kFlag.size());
  }
  const bool on = color == "auto" ? isatty(fileno(stdout)) != 0
                                  : (color == "true" || color == "yes" || color == "1");
  return on ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular;
}

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  // Many short repetitions: the fastest of them is found even when the machine is busy in bursts.
  // They go before the caller's arguments, and the library lets a later flag win.
  std::vector<char*> args{argv[0]};
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char repetitions[] = "--benchmark_repetitions=100";
  static char minTime[] = "--benchmark_min_time=0.005";
  static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
  for (char* flag : {interleave, repetitions, minTime, aggregatesOnly}) args.push_back(flag);
  args.insert(args.end(), argv + 1, argv + argc);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);

  CapturingReporter reporter(ConsoleOptions(n, args.data()));
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n");
  std::vector<std::string> over;
  for (const Ratio& ratio : ratios) {
    if (auto v = ratio.value(reporter)) {
      std::printf("ratio %s = %.3g\n", ratio.name.c_str(), *v);
      if (*v > ratio.target) over.push_back(ratio.name);
    } else {
      std::printf("ratio %s = n/a\n", ratio.name.c_str());
    }
    std::printf("target <= %g\n", ratio.target);
  }
  if (over.empty()) {
    std::printf("result: every measured ratio is within its target\n");
  } else {
    std::printf("result: over target:");
    for (const auto& name : over) std::printf(" %s", name.c_str());
    std::printf("\n");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace qzbench
