#pragma once
// Incremental builds: qzpack build into a folder that holds an earlier output, writing only the
// containers whose entries changed. The runner's --dev mode rebuilds its scratch folder this way
// after every edit.
//
// - BuildIncremental is Build (Build.h) with every one of its rules: the output folder is
//   refused unless it is new, empty or stamped; the new output is staged beside it and renamed
//   into place; a failed build leaves the previous output as it was.
// - A container (AssetBundle/*.ab) whose entries (names and bytes, in order) are those of the
//   previous output's file of the same name is linked from it instead of being written; the
//   previous digests are kept in ".qzpack-containers" beside the stamp. A previous output without
//   that file (a full build's) reuses nothing.
// - `rebuilt` lists the containers written anew ("AssetBundle/ui.common.ab"), sorted.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apps/qzpack/pack/Build.h"

namespace qzpack {

struct IncrementalResult {
  int status = 1;  // Build's: 0 on success
  std::vector<std::string> rebuilt;
  std::size_t reused = 0;
};

IncrementalResult BuildIncremental(const BuildOptions& options);

// The entries of one container, hashed as they are added (the interface of engine::ZipWriter).
class ContainerWriter {
 public:
  explicit ContainerWriter(class ContainerReuse* reuse = nullptr) : reuse_(reuse) {}
  void Add(std::string name, std::vector<uint8_t> bytes);
  // Writes `path`, or links the previous output's file when the entries are the same.
  bool Write(const std::string& path, std::string& error) const;

 private:
  ContainerReuse* reuse_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries_;
};

// What an incremental build knows of the previous output (Build.cpp holds one per build).
class ContainerReuse {
 public:
  // Reads the digests of `previous` when it is a stamped output.
  void Open(const std::filesystem::path& previous);
  // Records the digests of what the build staged into `staging`/.qzpack-containers.
  void Save(const std::filesystem::path& staging) const;

  IncrementalResult result;

 private:
  friend class ContainerWriter;
  std::filesystem::path previous_;
  std::map<std::string, std::string> before_, after_;  // file name -> digest
};

}  // namespace qzpack
