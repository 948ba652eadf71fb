// Fuzzes the package installer's entry mapping (archive entry name -> path below the update
// folder): no input may crash, and every name it accepts must land inside the update folder under
// the one safe-path rule (a broken invariant aborts, which the fuzzer reports like a crash).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "QZFramework/update/PackageInstaller.h"
#include "engine/assets/SafePath.h"

using QZ::Framework::PackageInstaller;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  bool isFolder = false;
  std::string why;
  const auto target = PackageInstaller::TargetOf(name, isFolder, why);

  const bool endsInSeparator = !name.empty() && (name.back() == '/' || name.back() == '\\');
  const std::string_view path = endsInSeparator ? name.substr(0, name.size() - 1) : name;
  const auto rule = engine::NormaliseRelativePath(path);
  // The installer refuses exactly what the shared rule refuses.
  Require(target.has_value() == rule.has_value());
  if (!target) {
    Require(why.starts_with("拒绝包内文件("));
    return 0;
  }
  Require(isFolder == endsInSeparator);
  // Mapped names are normal already and stay inside their folder.
  Require(engine::NormaliseRelativePath(*target) == *target);
  Require(target->find('\\') == std::string::npos && target->find('\0') == std::string::npos);
  if (*target == PackageInstaller::MANIFEST_FILE_NAME) {
    Require(!isFolder && *rule == PackageInstaller::MANIFEST_FILE_NAME);
  } else {
    const std::string prefix = std::string(PackageInstaller::ASSET_BUNDLE_FOLDER) + "/";
    Require(target->starts_with(prefix) && target->substr(prefix.size()) == *rule);
  }
  return 0;
}
