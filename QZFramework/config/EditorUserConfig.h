#pragma once
// EditorUserConfig: the per-user settings of the editor's packaging tools; the device build never
// reads it.
#include <string>

namespace QZ::Framework {

struct EditorUserConfig {
  std::string packageVersion;
  std::string updateUrl;
  std::string updateDirectory = "upload/ver/solvaker/Update";
  // File names the packaging accepts (a regular expression).
  std::string checkFileNamePattern = R"(^[a-zA-Z\d_.\- ]+?$)";
};

}  // namespace QZ::Framework
