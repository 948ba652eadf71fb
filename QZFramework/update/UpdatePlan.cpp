#include "QZFramework/update/UpdatePlan.h"

#include <optional>

#include "QZUtility/log/Common.h"

namespace QZ::Framework {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The server's text as a version, or nullopt (logged) when it is not safe to use.
std::optional<Version> ServerVersion(std::string_view text, std::string_view what) {
  if (!UpdatePlan::IsSafeVersionText(text)) {
    Common::LogError("服务器版本号无效({0}): {1}", what, text);
    return std::nullopt;
  }
  return Version(text);
}

}  // namespace

bool UpdatePlan::IsSafeVersionText(std::string_view text) {
  if (text.empty() || text.size() > kMaxVersionTextLength || !IsDigit(text.front()) ||
      !IsDigit(text.back())) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsDigit(text[i])) continue;
    if (text[i] != '.' || !IsDigit(text[i + 1])) return false;
  }
  // Each part must also fit the version's 32-bit parts.
  return Version::CheckFormatValid(text);
}

bool UpdatePlan::Build(const Version& device, const UpdateConfigData& config,
                       std::vector<std::string>& queue, std::string& error) {
  queue.clear();
  const auto latest = ServerVersion(config.latestVersion, "latestVersion");
  if (!latest) {
    error = "latestVersion无效";
    return false;
  }
  // Parsed once: the rounds compare against them repeatedly.
  struct Batch {
    const BatchPackageData* data;
    Version end;
  };
  std::vector<Batch> batches;
  for (const BatchPackageData& batch : config.batchPackageDataList) {
    const auto begin = ServerVersion(batch.beginVersion, "beginVersion");
    const auto end = ServerVersion(batch.endVersion, "endVersion");
    if (begin && end) batches.push_back({&batch, *end});
  }
  std::vector<std::optional<Version>> history;
  for (const std::string& entry : config.versionHistoryList)
    history.push_back(ServerVersion(entry, "versionHistoryList"));

  Version current = device;
  for (int round = 0; round < kMaxRounds; ++round) {
    const Batch* chosen = nullptr;
    for (const Batch& batch : batches) {
      if (batch.data->beginVersion != current.text() || !(current < batch.end) ||
          *latest < batch.end)
        continue;
      if (!chosen || chosen->end < batch.end) chosen = &batch;
    }
    const Version* next = nullptr;
    std::optional<Version> step;
    if (chosen) {
      queue.push_back(chosen->data->GetZipFileName());
      next = &chosen->end;
    } else {
      std::size_t first = history.size();
      while (first > 0 && !(history[first - 1] && *history[first - 1] <= current)) --first;
      for (std::size_t i = first; i < history.size() && !step; ++i) {
        if (history[i] && *history[i] <= *latest) step = history[i];
      }
      if (step) {
        queue.push_back(step->text() + ".zip");
        next = &*step;
      }
    }
    if (!next) {
      error = "没有从版本" + current.text() + "到" + latest->text() + "的更新包";
      queue.clear();
      return false;
    }
    if (!(*next < *latest)) {
      if (*next == *latest) return true;
      break;  // cannot happen: every candidate is capped at latest
    }
    current = *next;
  }
  error = "更新计划超过" + std::to_string(kMaxRounds) + "轮";
  queue.clear();
  return false;
}

}  // namespace QZ::Framework
