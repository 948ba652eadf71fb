#pragma once
// UpdatePlan: the chain of update packages that takes the device's content from its version to the
// server's latest one.
//
// Each round, from the version `current` (at first the device's):
// 1. Batch: among the batches whose beginVersion text equals current's text exactly and whose end
//    version is newer than current and not newer than latest, the one with the greatest end (the
//    earlier entry on a tie). Its GetZipFileName() is queued and its end is the next version.
// 2. Otherwise, step: the oldest history entry after the last one that is not newer than current,
//    provided it is not newer than latest. "<version>.zip" is queued and that version is next.
// 3. Neither: the plan cannot reach latest.
// The plan is complete when a round reaches latest exactly (by version comparison). Every round moves
// strictly forwards, and at most kMaxRounds rounds run.
//
// Server texts become file names and URLs, so a version text from the server is used only when it
// is digits separated by single dots (IsSafeVersionText); other batches and history entries are
// skipped with an error, and an unsafe latestVersion fails the plan.
#include <string>
#include <string_view>
#include <vector>

#include "QZFramework/update/UpdateConfigData.h"
#include "QZFramework/update/Version.h"

namespace QZ::Framework {

class UpdatePlan {
 public:
  static constexpr int kMaxRounds = 256;
  static constexpr std::size_t kMaxVersionTextLength = 64;

  static bool IsSafeVersionText(std::string_view text);

  // True with `queue` the package file names in download order when the chain reaches latest;
  // false with `error` set (and `queue` empty) when it cannot.
  static bool Build(const Version& current, const UpdateConfigData& config,
                    std::vector<std::string>& queue, std::string& error);
};

}  // namespace QZ::Framework
