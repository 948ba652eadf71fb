#pragma once
// FileUtility: mirrors a folder tree into another one, rewriting only the files that differ.
#include <string>
#include <string_view>

namespace QZ::Framework {

class FileUtility {
 public:
  // Copies every file of source whose name matches searchPattern to the same relative place under
  // target, then does the same for every subfolder (all names), creating target folders as needed.
  // A target file whose SHA-256 digest (QZUtility/crypto/Sha256) equals the source file's is left
  // untouched (not even its modification time changes); any other is overwritten.
  // - Empty source or target: "参数错误", nothing done. A source that is not a folder:
  //   "源文件夹(<source>)不存在".
  // - A target that is the source or lies inside it, links resolved, is refused (logged): the walk
  //   would descend into its own output without end.
  // - searchPattern matches file names (not folder names), case-sensitively: '*' any run of
  //   characters, '?' one character, "*.*" every name; an empty pattern matches nothing.
  // - Links to folders are skipped with a warning, never followed. Only regular files are copied;
  //   a link to a file copies the file's content.
  // - A target folder that cannot be created is logged (Common::LogException) and ends the copy of
  //   that folder and its subfolders; a file that cannot be read or written is logged
  //   (Common::LogError) and the copy goes on with the next one.
  // - Each call has its own hasher, so calls on different trees may run on different threads.
  static void CopyDirectory(const std::string& source, const std::string& target,
                            std::string_view searchPattern = "*");

  // Whether name matches searchPattern as described above.
  static bool MatchesPattern(std::string_view name, std::string_view searchPattern);
};

}  // namespace QZ::Framework
