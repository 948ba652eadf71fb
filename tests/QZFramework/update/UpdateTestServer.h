#pragma once
// An update server's folder written the way `qzpack update` writes it: packages, the signed full
// manifest with each package's size and SHA-256, and the lite manifest. Tests then damage what they
// need (a tampered package, a wrong signature, an HTML page in place of a manifest).
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "QZFramework/update/UpdateManager.h"
#include "QZFramework/update/UpdateZipFiles.h"
#include "QZUtility/crypto/Sha256.h"
#include "QZUtility/crypto/Signature.h"

namespace qztest {

class UpdatePublisher {
 public:
  explicit UpdatePublisher(const std::filesystem::path& serverRoot)
      : folder_(serverRoot / std::string(QZ::Framework::UpdateManager::platformName())) {
    std::filesystem::create_directories(folder_);
    std::string error;
    keys_ = QZ::Framework::Signature::GenerateKeyPair(error).value();
  }

  const QZ::Framework::Signature::KeyPair& keys() const { return keys_; }
  const std::filesystem::path& folder() const { return folder_; }

  // A package on the server; listed: its size and digest go into the next Publish.
  void Package(const std::string& fileName, const std::vector<ZipItem>& entries,
               bool listed = true) {
    MakeZip(folder_ / fileName, entries);
    if (listed) List(fileName);
  }
  // Records the package file as it is now.
  void List(const std::string& fileName) {
    const std::string bytes = ReadAll(folder_ / fileName);
    digests_[fileName] = {QZ::Framework::Sha256::HashHex(bytes), bytes.size()};
  }
  void Unlist(const std::string& fileName) { digests_.erase(fileName); }
  // The file goes from the server; its listing stays (a manifest naming a missing package).
  void Remove(const std::string& fileName) { std::filesystem::remove(folder_ / fileName); }

  struct Batch {
    std::string begin, end;
  };
  // Writes both manifests and the signature (by signingKey, default the publisher's own key).
  void Publish(const std::string& latest, const std::vector<std::string>& history,
               const std::vector<Batch>& batches = {}, const std::string& lowest = "0",
               const std::string& signingKey = {}) {
    nlohmann::ordered_json full{{"latestVersion", latest}, {"versionHistoryList", history}};
    full["batchPackageDataList"] = nlohmann::ordered_json::array();
    for (const Batch& b : batches)
      full["batchPackageDataList"].push_back({{"beginVersion", b.begin}, {"endVersion", b.end}});
    full["packageFileDictionary"] = nlohmann::ordered_json::object();
    for (const auto& [name, digest] : digests_)
      full["packageFileDictionary"][name] = {{"sha256", digest.first}, {"size", digest.second}};
    const std::string text = full.dump(2);
    std::string error;
    const auto signature = QZ::Framework::Signature::Sign(
                               signingKey.empty() ? keys_.privateKeyPem : signingKey, text, error)
                               .value();
    WriteAll(folder_ / "VersionNewConfig.json", text);
    WriteAll(folder_ / "VersionNewConfig.json.sig", signature);
    WriteAll(
        folder_ / "VersionLiteConfig.json",
        nlohmann::ordered_json{{"latestVersion", latest}, {"allowedUpdateLowestVersion", lowest}}
            .dump());
  }

 private:
  std::filesystem::path folder_;
  QZ::Framework::Signature::KeyPair keys_;
  std::map<std::string, std::pair<std::string, std::size_t>> digests_;
};

}  // namespace qztest
