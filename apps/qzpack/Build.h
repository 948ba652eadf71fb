#pragma once
// qzpack build: a content source folder -> what the runner reads (containers, content manifest,
// script containers). See docs/content-format.md.
#include <functional>
#include <string>

namespace qzpack {

struct BuildOptions {
  std::string source;
  std::string output;
  bool quiet = false;
};

// Returns 0 on success; on failure prints the reasons to stderr, leaves OUT as it was, returns 1.
int Build(const BuildOptions& options);

}  // namespace qzpack
