#pragma once
// qzpack update OLD NEW SERVERDIR --platform NAME: publishes the content change between two builds
// (outputs of qzpack build) to an update server folder. See docs/content-format.md.
#include <string>
#include <vector>

namespace qzpack {

struct UpdateOptions {
  std::string oldBuild;
  std::string newBuild;
  std::string serverFolder;
  std::string platform;
  std::string keyPath;                 // private.pem from qzpack keygen; empty: unsigned
  std::vector<std::string> batchFrom;  // versions that get a batch package straight to NEW
  std::string lowestVersion;  // allowedUpdateLowestVersion; empty keeps the server's (or OLD)
  bool quiet = false;
};

// Writes into SERVERDIR/<platform>/:
// - "<NEW>.zip": every file of NEW/AssetBundle that is new or differs from OLD (entry names relative
//   to "AssetBundle"), plus a root entry "Manifest.json" when NEW's content manifest differs;
// - "<FROM> - <NEW>.zip" for each --batch FROM: the step packages after FROM up to NEW merged (a later
//   version's file wins), read from SERVERDIR;
// - "VersionNewConfig.json": latestVersion NEW, the history with NEW appended, the batches, and each
//   package's size and SHA-256 (packageFileDictionary); with a key, its signature
//   "VersionNewConfig.json.sig";
// - "VersionLiteConfig.json", last, so clients see the new version only once everything is there.
// The server's existing manifests are extended (their history must end at OLD's version).
// Returns 0 on success; 1 with the reasons on stderr (nothing on the server changed then).
int Update(const UpdateOptions& options);

}  // namespace qzpack
