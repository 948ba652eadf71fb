#pragma once
// qzpack build: a content source folder -> what the runner reads (containers, content manifest,
// script containers). See docs/content-format.md.
#include <functional>
#include <string>
#include <vector>

namespace qzpack {

class ContainerReuse;

struct BuildOptions {
  std::string source;
  std::string output;
  bool quiet = false;
  // Store the scripts of the container for this tool's word size (lua64.ab from a 64-bit qzpack)
  // as LuaJIT bytecode with debug info, compiled by the LuaJIT the tool links; the other container
  // keeps the source. Bytecode loads only into a VM of the same LuaJIT version and the same frame
  // layout: LuaJIT 2.1 in GC64 mode (the default on 64-bit targets) marks its bytecode as two-slot
  // frame bytecode, which 32-bit VMs refuse, and this LuaJIT cannot write the other layout.
  bool bytecode = false;
  // Set by BuildIncremental (Incremental.h): unchanged containers are linked from the previous
  // output instead of written.
  ContainerReuse* reuse = nullptr;
  // When set, a failed build's reasons go here instead of stderr.
  std::vector<std::string>* errors = nullptr;
};

// Returns 0 on success; on failure prints the reasons to stderr (or `errors`), leaves OUT as it was, returns 1.
// - OUT may not be SRC, lie inside it or hold it (links resolved).
// - An existing OUT is replaced only when it is empty or holds an earlier output (the stamp file
//   ".qzpack-output" that every build writes); anything else, a regular file included, is refused.
// - The temporary folders OUT.tmp-<pid>[.old] of builds whose process is gone are removed first.
// - A file larger than the engine reads as a container entry (ZipArchive::kMaxEntrySize) fails it.
int Build(const BuildOptions& options);

}  // namespace qzpack
