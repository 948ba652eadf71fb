#pragma once
// Runs one of the built programs the way users do and collects what it prints.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qztest {

struct RunResult {
  int status = -1;
  std::string output;
};

inline RunResult RunProgram(const std::string& program, const std::string& args) {
  const std::string command = program + " " + args + " 2>&1";
  RunResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
    r.output.append(buf.data(), n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// The "[Error]" and "[Exception]" lines of a run's output that contain none of `declared`: a run
// that logs an error its test does not expect fails as an engine test does, e.g.
//   EXPECT_THAT(qztest::UndeclaredErrorLines(r.output, {"下载失败"}), testing::IsEmpty()) << r.output;
inline std::vector<std::string> UndeclaredErrorLines(
    const std::string& output, std::initializer_list<std::string_view> declared) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("[Error] ") && !line.starts_with("[Exception] ")) continue;
    bool expected = false;
    for (std::string_view text : declared)
      expected = expected || line.find(text) != std::string::npos;
    if (!expected) lines.push_back(line);
  }
  return lines;
}

// A fresh scratch folder for one test process.
inline std::filesystem::path ScratchDir(const std::string& name) {
  auto dir =
      std::filesystem::temp_directory_path() / ("qz-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace qztest
