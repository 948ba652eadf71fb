// qzpack: the content tool. Turns a content source folder into what the runner reads.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "apps/qzpack/pack/Build.h"
#include "Keygen.h"
#include "Update.h"
#include "engine/core/Log.h"

namespace {
// A raw string, printed as it stands: line breaks and indentation here are the layout the user
// sees. The text must not contain a closing parenthesis directly followed by a double quote, which
// would end the literal.
constexpr std::string_view kUsage = R"(usage: qzpack <command> [options]

commands:
  build SRC OUT      pack the content source folder SRC (with its qzpack.json) into OUT:
                     OUT/AssetBundle/*.ab, OUT/AssetBundle/lua64.ab and lua32.ab, OUT/Manifest.json.
                     OUT is replaced only when the whole build succeeds, and only when it is
                     new, empty or an earlier output of build (its stamp file .qzpack-output):
                     an OUT that is SRC, lies in it or holds it, a file, or a folder of other
                     files is refused. Temporary folders OUT.tmp-<pid> of builds that died are
                     removed. A file larger than the engine reads as a container entry is an
                     error, as is an unknown key in qzpack.json, a template component of an
                     unknown type or with a field its type does not have (named by the object's
                     path), and a JSON file that does not parse (with its line and column).
                     A map file (.tmx, orthogonal) is imported into a template stored under the
                     same entry name; a map it cannot read is an error naming the file and why.
  keygen OUTDIR      make an Ed25519 signing key pair: OUTDIR/private.pem (keep it secret; never
                     overwritten) and OUTDIR/public.pem (the client's HotUpdatePublicKey).
  update OLD NEW SERVERDIR --platform NAME [--key private.pem] [--batch FROM]... [--lowest V]
                     publish the change from build OLD to build NEW (both made by build) into
                     SERVERDIR/NAME/: the step package "<NEW>.zip" (the new and changed files of
                     NEW/AssetBundle, and Manifest.json when it changed), a batch package
                     "<FROM> - <NEW>.zip" per --batch (merged from the step packages on the server),
                     VersionNewConfig.json (history kept, each package's size and SHA-256), its
                     signature VersionNewConfig.json.sig when --key is given, and
                     VersionLiteConfig.json (allowedUpdateLowestVersion from --lowest, else kept,
                     else the first version of the history). The server's history must end at
                     OLD's version. Without --key the manifest is unsigned, and clients take it only
                     with AllowUnsignedHotUpdate. SERVERDIR may not lie inside OLD or NEW nor hold
                     them.
options:
  --bytecode         (build) store the scripts of the container for this tool's word size
                     (lua64.ab from a 64-bit qzpack) as LuaJIT bytecode with debug info; the
                     other container keeps the source. The bytecode loads only into the same
                     LuaJIT version in the same mode as the one qzpack links (64-bit LuaJIT 2.1
                     writes GC64 bytecode, which 32-bit VMs refuse).
  --quiet            no progress lines
  --help             show this text

exit status: 0 on success, 1 when the content has errors (each is printed), 2 on bad arguments.
The formats are described in docs/content-format.md.
)";

// Returns the status instead of exiting, so callers write `return Usage(...)`. Status 2 marks bad
// arguments and keeps them apart from the 1 of a command that ran and failed.
int Usage(const char* message) {
  std::fprintf(stderr, "qzpack: %s\n(run qzpack --help for the commands)\n", message);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  // Collects whatever is not an option, with the command at index 0. Options may therefore stand
  // before, between or after the positional arguments.
  std::vector<std::string> args;
  bool quiet = false;
  bool bytecode = false;
  // Filled in two places: the loop stores the options that take a value, and the update branch
  // adds the folders and the quiet flag.
  qzpack::UpdateOptions update;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--platform" || a == "--key" || a == "--batch" || a == "--lowest") {
      // The joined text is a temporary that lives until the full return expression is done, so its
      // c_str() is still valid inside Usage.
      if (i + 1 >= argc) return Usage((std::string(a) + " needs a value").c_str());
      // Advancing i consumes the next argument whatever it looks like, so in "--key --quiet" the
      // key path is "--quiet".
      const std::string value = argv[++i];
      // A repeated --batch adds another version, while a repeat of the other three replaces the
      // earlier value.
      if (a == "--platform") update.platform = value;
      else if (a == "--key") update.keyPath = value;
      else if (a == "--batch") update.batchFrom.push_back(value);
      else update.lowestVersion = value;
      continue;
    }
    if (a == "--help" || a == "-h") {
      // Help goes to stdout with status 0 and takes effect as soon as it is reached, before the
      // command is looked at. Passing data() to fputs works because the view covers a whole string
      // literal, which ends in a null.
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    if (a == "--quiet") {
      quiet = true;
      continue;
    }
    if (a == "--bytecode") {
      bytecode = true;
      continue;
    }
    // Reached after the known options have been handled. An argument with a single dash, such as
    // "-x", passes this test and counts as positional.
    if (a.starts_with("--")) return Usage(("unknown option '" + std::string(a) + "'").c_str());
    args.emplace_back(a);
  }
  if (args.empty()) return Usage("no command given");
  // The engine's log would only carry warnings of the template reader; keep stderr for our own lines.
  engine::Debug::SetConsoleOutput(false);
  if (args[0] == "build") {
    // The count includes the command itself: "build SRC OUT" makes 3.
    if (args.size() != 3) return Usage("build needs SRC and OUT");
    // The braces fill the options by position, so this order must follow the declaration order of
    // the fields in BuildOptions.
    return qzpack::Build({args[1], args[2], quiet, bytecode});
  }
  if (args[0] == "keygen") {
    if (args.size() != 2) return Usage("keygen needs OUTDIR");
    return qzpack::Keygen(args[1], quiet);
  }
  if (args[0] == "update") {
    if (args.size() != 4) return Usage("update needs OLD, NEW and SERVERDIR");
    // Catches both a missing option and an empty value, and reports them as bad arguments with
    // status 2 before any folder is touched.
    if (update.platform.empty()) return Usage("update needs --platform NAME");
    update.oldBuild = args[1];
    update.newBuild = args[2];
    update.serverFolder = args[3];
    update.quiet = quiet;
    return qzpack::Update(update);
  }
  // Commands are matched exactly and with case, so "Build" ends here too.
  return Usage(("unknown command '" + args[0] + "'").c_str());
}
