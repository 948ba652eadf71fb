// Downloading a 100 MB file from nginx on loopback into a file: the engine's web request (libcurl
// multi, advanced by frames) against a bare libcurl easy transfer writing with fwrite, in the same run.
//
// The engine side runs frames back to back, waiting for socket activity between them
// (WebRequest::WaitForActivity) as a loading screen with nothing else to do would. Both sides
// write to the same folder, a fresh transfer (and file) per iteration.
//
// A download's cost is its wall time, not this thread's CPU time (the thread mostly waits for the
// socket), so the ratio is taken from the fastest wall time of each side, recorded here; the
// table's CPU column shows what the frame loop costs on top.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/net/WebRequest.h"
// The loopback server fixture of the tests, compiled into this program (bench programs are one
// source each).
#include "tests/fixtures/NginxServer.cpp"

namespace {

constexpr size_t kFileBytes = 100u << 20;

struct Setup {
  std::unique_ptr<qztest::NginxServer> server;
  std::unique_ptr<engine::Engine> engine;
  std::string url;
  std::string outWebRequest;
  std::string outCurl;
};
Setup* g_setup = nullptr;
std::map<std::string, double> g_fastestWall;

void RecordWall(const char* name, std::chrono::steady_clock::duration d) {
  const double s = std::chrono::duration<double>(d).count();
  auto [it, inserted] = g_fastestWall.try_emplace(name, s);
  if (!inserted && s < it->second) it->second = s;
}

bool MakeSetup(Setup& s) {
  s.server = std::make_unique<qztest::NginxServer>();
  if (!s.server->started()) {
    std::fprintf(stderr, "nginx did not start: %s\n", s.server->error().c_str());
    return false;
  }
  {
    // Incompressible content, written in 1 MiB blocks.
    std::ofstream out(s.server->root() + "/package.zip", std::ios::binary);
    std::mt19937_64 rng(42);
    std::string block(1u << 20, '\0');
    for (size_t written = 0; written < kFileBytes; written += block.size()) {
      for (size_t i = 0; i < block.size(); i += 8) {
        const uint64_t v = rng();
        for (size_t k = 0; k < 8; ++k) block[i + k] = static_cast<char>(v >> (8 * k));
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  s.url = s.server->url("/package.zip");
  s.outWebRequest = s.server->scratch() + "/webrequest.out";
  s.outCurl = s.server->scratch() + "/curl.out";
  s.engine = std::make_unique<engine::Engine>();
  s.engine->LoadFirstScene();
  return true;
}

void BM_WebRequestToFile(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine::WebRequest request(g_setup->url);
    request.DownloadToFile(g_setup->outWebRequest);
    request.SendWebRequest();
    while (!request.isDone()) {
      engine::WebRequest::WaitForActivity(100);
      g_setup->engine->Tick(0.001f);
    }
    RecordWall("BM_WebRequestToFile", std::chrono::steady_clock::now() - start);
    if (request.result() != engine::WebRequestResult::Success ||
        request.downloadedBytes() != kFileBytes) {
      state.SkipWithError(("web request failed: " + request.error()).c_str());
      break;
    }
  }
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void BM_CurlEasyToFile(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(g_setup->outCurl.c_str(), "wb");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, g_setup->url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    const CURLcode code = curl_easy_perform(easy);
    curl_off_t bytes = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    curl_easy_cleanup(easy);
    const bool closed = std::fclose(file) == 0;
    RecordWall("BM_CurlEasyToFile", std::chrono::steady_clock::now() - start);
    if (code != CURLE_OK || !closed || static_cast<size_t>(bytes) != kFileBytes) {
      state.SkipWithError("curl transfer failed");
      break;
    }
  }
}

BENCHMARK(BM_WebRequestToFile)->Apply(qzbench::Timed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlEasyToFile)->Apply(qzbench::Timed)->Unit(benchmark::kMillisecond)->UseRealTime();

std::optional<double> WallRatio(const char* measured, const char* baseline) {
  auto m = g_fastestWall.find(measured), b = g_fastestWall.find(baseline);
  if (m == g_fastestWall.end() || b == g_fastestWall.end() || b->second <= 0) return std::nullopt;
  return m->second / b->second;
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Setup setup;
  if (!MakeSetup(setup)) return 1;
  g_setup = &setup;
  // A transfer takes a tenth of a second or so: fewer, single-iteration repetitions. Later flags
  // (the caller's) still win.
  std::vector<char*> args{argv[0]};
  static char repetitions[] = "--benchmark_repetitions=20";
  static char minTime[] = "--benchmark_min_time=0.000001";
  args.push_back(repetitions);
  args.push_back(minTime);
  args.insert(args.end(), argv + 1, argv + argc);
  const int code =
      qzbench::RunWithRatios(static_cast<int>(args.size()), args.data(),
                             {{"web_request_vs_curl_download_wall", 1.2,
                               [](const qzbench::CapturingReporter&) {
                                 return WallRatio("BM_WebRequestToFile", "BM_CurlEasyToFile");
                               }},
                              {"web_request_vs_curl_download_cpu", 1.2,
                               qzbench::TimeRatio("BM_WebRequestToFile", "BM_CurlEasyToFile")}});
  g_setup = nullptr;
  return code;
}
