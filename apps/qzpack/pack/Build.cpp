// qzpack build (Build.h).
// [SECTION] Small helpers
// [SECTION] The build: bundles, the context of one build
// [SECTION] The rules (qzpack.json): the known keys
// [SECTION] Content checks: template fields, JSON files
// [SECTION] Bundles and scripts
// [SECTION] The output folder: the stamp, the checks, temporary folders
#include "apps/qzpack/pack/Build.h"

#include <lua.hpp>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <sstream>

#include "QZFramework/update/UpdatePlan.h"
#include "QZFramework/update/VersionConfigData.h"
#include "apps/qzpack/pack/Folders.h"
#include "apps/qzpack/pack/Incremental.h"
#include "apps/qzpack/tmx/TmxImport.h"
#include "engine/anim/SkeletonData.h"
#include "engine/animation/AnimationClip.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/ContentJson.h"
#include "engine/assets/SafePath.h"
#include "engine/assets/Template.h"
#include "engine/assets/ZipArchive.h"
#include "engine/assets/ZipWriter.h"
#include "engine/audio/AudioMixer.h"
#include "shell/ComponentTypes.h"
#include "shell/lua/LuaHost.h"

extern char** environ;

namespace qzpack {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Small helpers
// ---------------------------------------------------------------------------------------------
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Lower(std::string_view s) { return engine::AssetBundle::ToLowerAscii(s); }

std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw Failure("cannot read " + p.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Md5Hex(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// Runs a program (no shell) and returns its exit status; its output goes to ours.
int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<fs::path> FilesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] == '.') {  // hidden files and folders are not content
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Generic(const fs::path& p) { return p.generic_string(); }

// ---------------------------------------------------------------------------------------------
// [SECTION] The build
// ---------------------------------------------------------------------------------------------
struct Asset {
  std::string entry;  // name inside the container
  fs::path file;
  std::vector<uint8_t> bytes;
};

struct Bundle {
  std::string folder, name, key;
  bool package = true;
  std::vector<Asset> assets;
  std::map<std::string, std::size_t> lookup;  // every name the engine would find an entry by
  std::set<std::string> dependsOn;            // other bundles' names
  // Files only the map importer reads (external tile sets, ".tsx"), by path in the folder; not packed.
  std::map<std::string, std::string> mapSources;
};

struct Context {
  fs::path source, staging;
  std::vector<Bundle> bundles;
  std::vector<std::string> errors;
  uint64_t maxEntrySize = engine::ZipArchive::kMaxEntrySize;  // the engine reads no larger entry
  bool quiet = false;
  ContainerReuse* reuse = nullptr;
  void Error(std::string e) { errors.push_back(std::move(e)); }
  void Progress(const std::string& line) const {
    if (!quiet) std::printf("%s\n", line.c_str()), std::fflush(stdout);
  }
  Bundle* FindBundle(const std::string& name) {
    for (auto& b : bundles)
      if (b.name == Lower(name)) return &b;
    return nullptr;
  }
};

// The names the engine answers for an entry: full name and stem, and the file name and its stem.
std::vector<std::string> LookupNames(const std::string& entry) {
  std::vector<std::string> names;
  const std::string lower = Lower(entry);
  auto stem = [](const std::string& s) {
    const auto slash = s.find_last_of('/');
    const auto dot = s.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash)
               ? s.substr(0, dot)
               : s;
  };
  names.push_back(lower);
  names.push_back(stem(lower));
  if (const auto slash = lower.find_last_of('/'); slash != std::string::npos) {
    names.push_back(lower.substr(slash + 1));
    names.push_back(stem(lower.substr(slash + 1)));
  }
  return names;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The rules (qzpack.json)
// ---------------------------------------------------------------------------------------------
enum class Kind { Text, Bool, Array, Object };

struct Key {
  std::string_view name;
  Kind kind;
};

// The keys each object of qzpack.json may hold; a new key is one line here (and its reader below).
// Any other key is an error: a misspelt key would otherwise drop its part of the content silently.
constexpr Key kRuleKeys[] = {{"version", Kind::Text},
                             {"id", Kind::Text},
                             {"bundles", Kind::Array},
                             {"scripts", Kind::Object},
                             {"files", Kind::Array}};
constexpr Key kBundleKeys[] = {
    {"folder", Kind::Text}, {"name", Kind::Text}, {"key", Kind::Text}, {"package", Kind::Bool}};
constexpr Key kScriptKeys[] = {{"folder", Kind::Text}, {"schema", Kind::Text}};

// Edit distance with adjacent transpositions ("scirpts" is one step from "scripts").
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Every key of `object` must be one of `known`, with a value of its kind; `where` names the object
// in the messages ("" for the top level, "bundles[2]: ", "scripts: ").
void CheckKeys(Context& ctx, const Json& object, std::span<const Key> known,
               const std::string& where) {
  static const char* kKindNames[] = {"a text", "true or false", "an array", "an object"};
  for (const auto& item : object.items()) {
    // Named, not structured bindings: lambdas below capture them (clang 14 cannot capture those).
    const std::string& name = item.key();
    const Json& value = item.value();
    const auto key =
        std::find_if(known.begin(), known.end(), [&](const Key& k) { return k.name == name; });
    if (key == known.end()) {
      const auto nearest = std::min_element(known.begin(), known.end(), [&](auto& x, auto& y) {
        return EditDistance(name, x.name) < EditDistance(name, y.name);
      });
      ctx.Error("qzpack.json: " + where + "unknown key \"" + name + "\" (did you mean \"" +
                std::string(nearest->name) + "\"?)");
      continue;
    }
    const bool fits = key->kind == Kind::Text    ? value.is_string()
                      : key->kind == Kind::Bool  ? value.is_boolean()
                      : key->kind == Kind::Array ? value.is_array()
                                                 : value.is_object();
    if (!fits)
      ctx.Error("qzpack.json: " + where + "\"" + name + "\" must be " +
                kKindNames[static_cast<int>(key->kind)]);
  }
}

// A folder named by the rules, as a safe relative path (SafePath.h) inside the source folder.
std::optional<std::string> RuleFolder(Context& ctx, const std::string& what,
                                      const std::string& folder) {
  auto safe = engine::NormaliseRelativePath(folder);
  if (!safe) ctx.Error(what + " '" + folder + "' must be a relative path inside the source folder");
  return safe;
}

// Checks every key of the rules; the bundles are read here, the other parts where they are packed.
void ReadRules(Context& ctx, const Json& rules) {
  if (!rules.is_object()) throw Failure("qzpack.json must be a JSON object");
  CheckKeys(ctx, rules, kRuleKeys, "");
  if (!rules.contains("bundles") || !rules["bundles"].is_array())
    throw Failure("qzpack.json needs a \"bundles\" array");
  if (rules.contains("version") && rules["version"].is_string() &&
      !QZ::Framework::UpdatePlan::IsSafeVersionText(rules["version"].get<std::string>()))
    ctx.Error("qzpack.json: version \"" + rules["version"].get<std::string>() +
              "\" must be digits separated by dots (\"1.2.3\")");
  if (rules.contains("scripts") && rules["scripts"].is_object())
    CheckKeys(ctx, rules["scripts"], kScriptKeys, "scripts: ");
  std::size_t index = 0;
  for (const Json& b : rules["bundles"]) {
    const std::string where = "bundles[" + std::to_string(index++) + "]: ";
    if (!b.is_object() || !b.contains("folder") || !b["folder"].is_string())
      throw Failure("every bundle needs a \"folder\" text");
    CheckKeys(ctx, b, kBundleKeys, where);
    if (!ctx.errors.empty()) continue;
    Bundle bundle;
    bundle.folder = b["folder"].get<std::string>();
    const auto folder = engine::NormaliseRelativePath(bundle.folder);
    if (!folder)
      throw Failure("bundle folder '" + bundle.folder +
                    "' must be a relative path inside the source folder");
    bundle.folder = *folder;
    std::string defaultName = bundle.folder;
    std::replace(defaultName.begin(), defaultName.end(), '/', '.');
    bundle.name = Lower(b.value("name", defaultName));
    bundle.key = b.value("key", bundle.folder);
    bundle.package = b.value("package", true);
    if (bundle.name == "lua64" || bundle.name == "lua32")
      throw Failure("bundle name '" + bundle.name + "' is taken by the script containers");
    if (ctx.FindBundle(bundle.name)) throw Failure("two bundles are named '" + bundle.name + "'");
    ctx.bundles.push_back(std::move(bundle));
  }
  if (!ctx.errors.empty()) throw Failure("");
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Content checks: template fields, JSON files
// ---------------------------------------------------------------------------------------------
std::string_view TextOf(const std::vector<uint8_t>& bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

template <class Names>
std::string Nearest(std::string_view name, const Names& names) {
  std::string best;
  std::size_t distance = std::string::npos;
  for (const auto& candidate : names) {
    const std::size_t d = EditDistance(name, candidate);
    if (d < distance) distance = d, best = std::string(candidate);
  }
  return best;
}

// Every component of a template names a registered type, and every key of a component is one of
// the type's authored fields or a key every component has ("type", "id", "enabled"): the engine
// skips anything else, so a misspelt field would silently keep its default. Objects are named by
// their path of names from the root ("WndHello/Panel/Title"), which is what an author searches
// for. Shapes the template reader refuses are left to it. False when anything was reported.
bool CheckTemplateFields(Context& ctx, const std::string& file, std::string_view text) {
  engine::JsonFault fault = engine::JsonFault::None;
  std::string reason;
  const auto root = engine::ReadOrderedJson(text, engine::TemplateData::kMaxDepth, fault, reason);
  if (!root || !root->is_object() || !root->contains("objects") || !(*root)["objects"].is_array())
    return true;
  std::vector<std::string> typeNames;
  for (const engine::ComponentTypeInfo* type : engine::ComponentRegistry::All())
    typeNames.push_back(type->name);
  const std::size_t before = ctx.errors.size();
  std::vector<std::pair<const nlohmann::ordered_json*, std::string>> stack;
  const auto push = [&](const nlohmann::ordered_json& list, const std::string& parent) {
    if (!list.is_array()) return;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (!it->is_object()) continue;
      const auto name = it->find("name");
      const std::string own = name != it->end() && name->is_string() && !name->empty()
                                  ? name->get<std::string>()
                                  : "(unnamed)";
      stack.emplace_back(&*it, parent.empty() ? own : parent + "/" + own);
    }
  };
  push((*root)["objects"], "");
  while (!stack.empty()) {
    const auto [object, path] = stack.back();
    stack.pop_back();
    const std::string where = file + ": object \"" + path + "\": ";
    if (const auto components = object->find("components");
        components != object->end() && components->is_array()) {
      for (const auto& component : *components) {
        const auto type = component.is_object() ? component.find("type") : component.end();
        if (!component.is_object() || type == component.end() || !type->is_string()) continue;
        const std::string typeName = type->get<std::string>();
        const engine::ComponentTypeInfo* info = engine::ComponentRegistry::Find(typeName);
        if (!info) {
          ctx.Error(where + "unknown component type \"" + typeName + "\" (did you mean \"" +
                    Nearest(typeName, typeNames) + "\"?)");
          continue;
        }
        std::vector<std::string_view> fields;
        for (const auto& field : info->fields) fields.push_back(field.name);
        for (const auto& [key, value] : component.items()) {
          if (key == "type" || key == "id" || key == "enabled") continue;
          if (std::find(fields.begin(), fields.end(), key) != fields.end()) continue;
          ctx.Error(where + typeName + ": unknown field \"" + key + "\"" +
                    (fields.empty() ? std::string(" (it has no authored fields)")
                                    : " (did you mean \"" + Nearest(key, fields) + "\"?)"));
        }
      }
    }
    if (const auto children = object->find("children"); children != object->end())
      push(*children, path);
  }
  return ctx.errors.size() == before;
}

// A JSON file of the content must parse: the game reads it only when it needs it, late and far
// from the author. The error names the line and column.
void CheckJsonFile(Context& ctx, const std::string& file, std::string_view text) {
  constexpr int kMaxDepth = 256;
  if (engine::JsonNestsDeeperThan(text, kMaxDepth)) {
    ctx.Error(file + ": JSON nested deeper than " + std::to_string(kMaxDepth));
    return;
  }
  try {
    const Json parsed = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // e.byte counts from 1 and points at the character the parser stopped at.
    const std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    const std::string_view head = text.substr(0, at);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
    const std::size_t lineStart = head.find_last_of('\n');
    const std::size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    std::string why = e.what();
    if (const auto syntax = why.find("syntax error"); syntax != std::string::npos)
      why = why.substr(syntax);
    ctx.Error(file + ": not valid JSON at line " + std::to_string(line) + ", column " +
              std::to_string(column) + ": " + why);
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Bundles and scripts
// ---------------------------------------------------------------------------------------------
// A file that becomes a container entry; nullopt, with the error, when the engine would refuse to
// read an entry that large (the size is checked before anything is read).
std::optional<std::vector<uint8_t>> ReadEntryFile(Context& ctx, const fs::path& file,
                                                  const std::string& shown) {
  const uint64_t size = fs::file_size(file);
  if (size > ctx.maxEntrySize) {
    ctx.Error(shown + " is " + std::to_string(size) + " bytes, more than the " +
              std::to_string(ctx.maxEntrySize) + " bytes a container entry may hold");
    return std::nullopt;
  }
  return ReadFile(file);
}

void CollectAssets(Context& ctx, Bundle& b) {
  const fs::path folder = ctx.source / b.folder;
  if (!fs::is_directory(folder)) {
    ctx.Error("bundle '" + b.name + "': the folder '" + b.folder + "' does not exist");
    return;
  }
  for (const fs::path& rel : FilesBelow(folder)) {
    auto bytes = ReadEntryFile(ctx, folder / rel, b.folder + "/" + Generic(rel));
    if (!bytes) continue;
    if (Lower(rel.extension().string()) == ".tsx") {
      b.mapSources[Generic(rel)] = std::string(bytes->begin(), bytes->end());
      continue;
    }
    Asset a{Generic(rel), folder / rel, std::move(*bytes)};
    const std::size_t index = b.assets.size();
    for (const std::string& n : LookupNames(a.entry)) {
      auto [it, inserted] = b.lookup.emplace(n, index);
      if (!inserted && it->second != index) {
        const std::string& other = b.assets[it->second].entry;
        // File-name aliases only matter for templates, which are found by file name.
        const bool fileAlias =
            n.find('/') == std::string::npos && a.entry.find('/') != std::string::npos;
        const bool templates =
            engine::AssetTypeOfExtension(fs::path(a.entry).extension().string()) ==
                engine::AssetType::Template &&
            engine::AssetTypeOfExtension(fs::path(other).extension().string()) ==
                engine::AssetType::Template;
        if (!fileAlias || templates)
          ctx.Error("bundle '" + b.name + "': '" + a.entry + "' and '" + other + "' collide as '" +
                    n + "'");
      }
    }
    b.assets.push_back(std::move(a));
  }
}

// A map file becomes the template it describes, under the same entry name (the engine loads a
// ".tmx" entry as a template); its external tile sets are read from the same bundle folder, and
// are not packed themselves.
bool ImportMap(Context& ctx, const Bundle& b, Asset& a) {
  qzpack::tmx::ImportOptions options;
  options.entry = a.entry;
  options.shownName = b.folder + "/" + a.entry;
  options.bundle = b.name;
  options.readEntry = [&b](const std::string& entry) -> std::optional<std::string> {
    const auto it = b.mapSources.find(entry);
    if (it == b.mapSources.end()) return std::nullopt;
    return it->second;
  };
  const qzpack::tmx::ImportResult imported = qzpack::tmx::Import(TextOf(a.bytes), options);
  if (!imported.ok()) {
    ctx.Error(imported.error);
    return false;
  }
  a.bytes.assign(imported.templateText.begin(), imported.templateText.end());
  return true;
}

// Template checks: its fields are known, it parses, and every asset it names exists; records
// bundle dependencies. JSON files must parse.
void CheckTemplates(Context& ctx, Bundle& b, QZ::Framework::StringListDictionary& resourceDeps) {
  for (Asset& a : b.assets) {
    const std::string ext = Lower(fs::path(a.entry).extension().string());
    const std::string resourcePath = b.key + "/" + a.entry;
    std::vector<std::string> deps;
    if (ext == ".json") CheckJsonFile(ctx, b.folder + "/" + a.entry, TextOf(a.bytes));
    if (ext == ".tmx" && !ImportMap(ctx, b, a)) continue;
    if (ext == ".skel") {
      // Skeleton data must parse here rather than fail when the game loads it.
      std::string error;
      if (!engine::anim::ParseSkeletonData(TextOf(a.bytes), error))
        ctx.Error(b.folder + "/" + a.entry + ": " + error);
    }
    if (std::string error; ext == ".mixer" && !engine::ParseAudioMixer(TextOf(a.bytes), error))
      ctx.Error(b.folder + "/" + a.entry + ": " + error);
    if (std::string error; ext == ".anim" && !engine::ParseAnimationClip(TextOf(a.bytes), error))
      ctx.Error(b.folder + "/" + a.entry + ": " + error);
    if (ext == ".prefab" || ext == ".scene" || ext == ".tmx") {
      std::string error;
      const std::string_view text(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size());
      if (!CheckTemplateFields(ctx, b.folder + "/" + a.entry, TextOf(a.bytes))) continue;
      if (!engine::ParseTemplate(text, error)) {
        ctx.Error(b.folder + "/" + a.entry + ": " + error);
        continue;
      }
      // Asset references anywhere in the template text.
      const Json j = Json::parse(text);
      std::vector<const Json*> stack{&j};
      std::set<std::string> seen;
      while (!stack.empty()) {
        const Json* v = stack.back();
        stack.pop_back();
        if (v->is_object() && v->contains("bundle") && v->contains("asset")) {
          const Json& bn = (*v)["bundle"];
          const Json& an = (*v)["asset"];
          Bundle* target = bn.is_string() ? ctx.FindBundle(bn.get<std::string>()) : nullptr;
          auto found = target && an.is_string() ? target->lookup.find(Lower(an.get<std::string>()))
                                                : decltype(target->lookup.end()){};
          if (!target || found == target->lookup.end()) {
            ctx.Error(b.folder + "/" + a.entry +
                      ": references an asset that does not exist: " + v->dump());
            continue;
          }
          const std::string depPath = target->key + "/" + target->assets[found->second].entry;
          if (seen.insert(depPath).second) deps.push_back(depPath);
          if (target != &b) b.dependsOn.insert(target->name);
          continue;
        }
        if (v->is_object())
          for (auto& [k, child] : v->items()) stack.push_back(&child);
        else if (v->is_array())
          for (const Json& child : *v) stack.push_back(&child);
      }
    }
    resourceDeps[resourcePath] = std::move(deps);
  }
}

void WarnAboutCycles(const Context& ctx) {
  // Depth-first colouring; every cycle found is reported once by its first member.
  std::map<std::string, int> colour;
  std::function<void(const std::string&, std::vector<std::string>&)> visit =
      [&](const std::string& n, std::vector<std::string>& path) {
        colour[n] = 1;
        path.push_back(n);
        for (const Bundle& b : ctx.bundles) {
          if (b.name != n) continue;
          for (const std::string& d : b.dependsOn) {
            if (colour[d] == 1) {
              std::string cycle;
              for (auto it = std::find(path.begin(), path.end(), d); it != path.end(); ++it)
                cycle += *it + " -> ";
              std::fprintf(stderr, "qzpack: warning: bundle dependency cycle: %s%s\n",
                           cycle.c_str(), d.c_str());
            } else if (colour[d] == 0) {
              visit(d, path);
            }
          }
        }
        path.pop_back();
        colour[n] = 2;
      };
  for (const Bundle& b : ctx.bundles) {
    std::vector<std::string> path;
    if (colour[b.name] == 0) visit(b.name, path);
  }
}

// Compiles a script and dumps it as LuaJIT bytecode with debug info (lua_dump does not strip), so
// tracebacks keep the chunk name and line numbers. Empty, with `error` set, when it does not compile.
std::vector<uint8_t> DumpBytecode(const std::string& chunkName, const std::vector<uint8_t>& code,
                                  std::string& error) {
  std::vector<uint8_t> out;
  lua_State* L = luaL_newstate();
  if (!L) {
    error = "cannot create a Lua state";
    return out;
  }
  if (luaL_loadbuffer(L, reinterpret_cast<const char*>(code.data()), code.size(),
                      chunkName.c_str()) != 0) {
    error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "unknown Lua error";
  } else {
    auto write = [](lua_State*, const void* p, size_t size, void* target) -> int {
      auto* bytes = static_cast<std::vector<uint8_t>*>(target);
      bytes->insert(bytes->end(), static_cast<const uint8_t*>(p),
                    static_cast<const uint8_t*>(p) + size);
      return 0;
    };
    if (lua_dump(L, write, &out) != 0) {
      error = "cannot dump the bytecode of " + chunkName;
      out.clear();
    }
  }
  lua_close(L);
  return out;
}

std::string CompileLuaError(const std::string& chunkName, const std::vector<uint8_t>& code) {
  lua_State* L = luaL_newstate();
  if (!L) return "cannot create a Lua state";
  std::string error;
  if (luaL_loadbuffer(L, reinterpret_cast<const char*>(code.data()), code.size(),
                      ("@" + chunkName).c_str()) != 0)
    error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "unknown Lua error";
  lua_close(L);
  return error;
}

void PackScripts(Context& ctx, const Json& scripts, bool bytecode) {
  const auto folderName = RuleFolder(ctx, "scripts: folder", scripts.value("folder", "Lua"));
  if (!folderName) return;
  const fs::path folder = ctx.source / *folderName;
  if (!fs::is_directory(folder)) {
    ctx.Error("scripts: the folder '" + *folderName + "' does not exist");
    return;
  }
  // [0] lua64.ab, [1] lua32.ab; with bytecode, the container of this tool's word size gets it.
  ContainerWriter writers[2]{ContainerWriter(ctx.reuse), ContainerWriter(ctx.reuse)};
  const std::size_t native = LuaHost::k64BitProcess ? 0 : 1;
  std::size_t count = 0;
  // The engine finds entries ignoring case, and "X/Y.lua" and "X.Y.lua" are both entry X.Y: one
  // would hide the other.
  std::map<std::string, std::string> byEntry;  // lower-case entry -> the file it came from
  for (const fs::path& rel : FilesBelow(folder)) {
    if (Lower(rel.extension().string()) != ".lua") continue;
    const std::string shown = *folderName + "/" + Generic(rel);
    const std::string module = Generic(rel.parent_path() / rel.stem());
    std::string entry = module;
    std::replace(entry.begin(), entry.end(), '/', '.');
    entry += ".lua.bytes";
    if (auto [it, inserted] = byEntry.emplace(Lower(entry), shown); !inserted) {
      ctx.Error("scripts: '" + it->second + "' and '" + shown + "' collide as '" + it->first + "'");
      continue;
    }
    auto read = ReadEntryFile(ctx, folder / rel, shown);
    if (!read) continue;
    auto code = std::move(*read);
    if (std::string e = CompileLuaError(shown, code); !e.empty()) {
      ctx.Error("script does not compile: " + e);
      continue;
    }
    if (bytecode) {
      std::string error;
      std::vector<uint8_t> dumped = DumpBytecode(LuaHost::ChunkName(module), code, error);
      if (!error.empty()) {
        ctx.Error("script does not compile to bytecode: " + error);
        continue;
      }
      writers[native].Add(entry, std::move(dumped));
      writers[1 - native].Add(entry, std::move(code));
    } else {
      writers[0].Add(entry, code);
      writers[1].Add(entry, std::move(code));
    }
    ++count;
  }
  if (scripts.contains("schema")) {
    const auto schemaName =
        RuleFolder(ctx, "scripts: schema", scripts["schema"].get<std::string>());
    const fs::path schema = ctx.source / schemaName.value_or("");
    std::vector<std::string> protos;
    std::optional<fs::path> ready;
    if (schemaName && fs::is_directory(schema)) {
      for (const fs::path& rel : FilesBelow(schema)) {
        const std::string ext = Lower(rel.extension().string());
        if (ext == ".proto") protos.push_back(Generic(rel));
        if (ext == ".pb") ready = schema / rel;
      }
    } else if (schemaName) {
      ctx.Error("scripts: the schema folder '" + schema.string() + "' does not exist");
    }
    if (ready && protos.empty()) {
      if (auto bytes = ReadEntryFile(ctx, *ready, Generic(fs::relative(*ready, ctx.source))))
        for (auto& writer : writers) writer.Add("Protobuf.pb.bytes", *bytes);
    } else if (!protos.empty()) {
      const fs::path out = ctx.staging / "Protobuf.pb";
      std::vector<std::string> argv{"protoc", "--include_imports",
                                    "--descriptor_set_out=" + out.string(),
                                    "--proto_path=" + schema.string()};
      argv.insert(argv.end(), protos.begin(), protos.end());
      const int status = RunProgram(argv);
      if (status != 0) {
        ctx.Error(status < 0 ? "protoc was not found (install protobuf-compiler)"
                             : "protoc rejected the schema in '" + schema.string() + "'");
      } else {
        for (auto& writer : writers) writer.Add("Protobuf.pb.bytes", ReadFile(out));
        fs::remove(out);
      }
    }
  }
  if (!ctx.errors.empty()) return;
  const char* names[2] = {"lua64.ab", "lua32.ab"};
  for (std::size_t i = 0; i < 2; ++i) {
    std::string error;
    if (!writers[i].Write((ctx.staging / "AssetBundle" / names[i]).string(), error))
      ctx.Error(error);
  }
  ctx.Progress("scripts: " + std::to_string(count) + " Lua files" +
               (bytecode ? std::string(" (bytecode in ") + names[native] + ")" : std::string()));
}

// "files": plain files copied to OUT's root as they are (the first scene, say). Scene and template
// files must parse, so a broken first scene fails the build instead of the game's start.
void CopyPlainFiles(Context& ctx, const Json& files) {
  if (!files.is_array()) throw Failure("\"files\" must be an array of paths");
  for (const Json& entry : files) {
    if (!entry.is_string()) {
      ctx.Error("files: every entry must be a path");
      continue;
    }
    const std::string name = entry.get<std::string>();
    const auto safe = engine::NormaliseRelativePath(name);
    if (!safe) {
      ctx.Error("files: '" + name + "' must be a relative path inside the source folder");
      continue;
    }
    const fs::path relative(*safe);
    const fs::path from = ctx.source / relative;
    if (!fs::is_regular_file(from)) {
      ctx.Error("files: '" + name + "' does not exist");
      continue;
    }
    const auto bytes = ReadFile(from);
    const std::string extension = relative.extension().string();
    if (extension == ".json") CheckJsonFile(ctx, name, TextOf(bytes));
    if (extension == ".scene" || extension == ".prefab") {
      std::string error;
      if (CheckTemplateFields(ctx, name, TextOf(bytes)) &&
          !engine::ParseTemplate(
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
        ctx.Error("files: '" + name + "': " + error);
    }
    fs::create_directories((ctx.staging / relative).parent_path());
    fs::copy_file(from, ctx.staging / relative, fs::copy_options::overwrite_existing);
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The output folder
// ---------------------------------------------------------------------------------------------
// OUT is built beside itself in OUT.tmp-<pid> and renamed into place; the folder it replaces is
// moved to OUT.tmp-<pid>.old first and removed last. Every folder qzpack writes carries the stamp
// file, and qzpack removes or replaces only a folder that carries it: OUT from an earlier build, or
// the temporary folders of a build that died (its process is gone).
constexpr std::string_view kStampFile = ".qzpack-output";

bool HasStamp(const fs::path& folder) {
  std::error_code ec;
  return fs::symlink_status(folder, ec).type() == fs::file_type::directory &&
         fs::symlink_status(folder / kStampFile, ec).type() == fs::file_type::regular;
}

void WriteStamp(const fs::path& folder, const fs::path& source) {
  std::ofstream out(folder / kStampFile, std::ios::binary);
  out << "Written by qzpack build from " << source.string()
      << ".\nThe next qzpack build into this folder replaces it whole.\n";
  if (!out.flush()) throw Failure("cannot write " + (folder / kStampFile).string());
}

bool ProcessIsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The process id of a temporary folder of OUT ("OUT.tmp-<pid>" or "OUT.tmp-<pid>.old"), else 0.
pid_t TemporaryFolderOwner(const std::string& name, const std::string& output) {
  const std::string prefix = output + ".tmp-";
  if (!name.starts_with(prefix)) return 0;
  std::string_view digits(name);
  digits.remove_prefix(prefix.size());
  if (digits.ends_with(".old")) digits.remove_suffix(4);
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return static_cast<pid_t>(std::stol(std::string(digits)));
}

// Removes the stamped temporary folders of OUT that no live build owns (ours count: this build
// starts afresh).
void RemoveStaleTemporaryFolders(const Context& ctx, const fs::path& output,
                                 const fs::path& source) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(output.parent_path(), ec)) {
    const pid_t owner =
        TemporaryFolderOwner(entry.path().filename().string(), output.filename().string());
    if (owner <= 0 || (owner != ::getpid() && ProcessIsAlive(owner))) continue;
    if (!HasStamp(entry.path()) || IsWithin(source, entry.path())) continue;
    fs::remove_all(entry.path());
    ctx.Progress("removed " + entry.path().string() + ", left by a build that did not finish");
  }
}

// Throws, saying why, unless OUT may be written: it must not overlap the source folder, and an
// existing OUT must be a folder that is empty or holds an earlier output.
void CheckOutput(const fs::path& output, const fs::path& source) {
  const std::string out = "the output folder '" + output.string() + "'";
  if (output == source) throw Failure(out + " is the source folder");
  if (IsWithin(output, source))
    throw Failure(out + " lies inside the source folder '" + source.string() + "'");
  if (IsWithin(source, output))
    throw Failure(out + " holds the source folder '" + source.string() + "'");
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(output, ec).type();
  if (type == fs::file_type::not_found) return;
  if (type != fs::file_type::directory)
    throw Failure("'" + output.string() +
                  "' exists and is not a folder; qzpack build replaces only a folder it wrote");
  if (!HasStamp(output) && !fs::is_empty(output))
    throw Failure(out + " holds files that qzpack did not write (it has no " +
                  std::string(kStampFile) +
                  " file from an earlier build); give a new or empty folder, or remove it first");
}

void MoveIntoPlace(const fs::path& staging, const fs::path& output) {
  const fs::path old = staging.string() + ".old";
  const bool replacing = fs::exists(output);
  if (replacing) fs::rename(output, old);
  fs::rename(staging, output);
  if (replacing) fs::remove_all(old);
}

}  // namespace

int Build(const BuildOptions& options) {
  Context ctx;
  ctx.source = options.source;
  ctx.quiet = options.quiet;
  ctx.reuse = options.reuse;
  const fs::path output = ResolvedPath(options.output);
  ctx.staging = output.string() + ".tmp-" + std::to_string(::getpid());
  bool staged = false;  // the staging folder is ours to remove
  try {
    if (!fs::is_directory(ctx.source))
      throw Failure("the source folder '" + ctx.source.string() + "' does not exist");
    const fs::path source = ResolvedPath(ctx.source);
    CheckOutput(output, source);
    const fs::path rulesPath = ctx.source / "qzpack.json";
    if (!fs::exists(rulesPath)) throw Failure("no qzpack.json in '" + ctx.source.string() + "'");
    Json rules;
    try {
      auto bytes = ReadFile(rulesPath);
      rules = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& e) {
      throw Failure(std::string("qzpack.json: ") + e.what());
    }
    ReadRules(ctx, rules);
    QZ::Shell::RegisterAllComponentTypes();
    fs::create_directories(output.parent_path());
    RemoveStaleTemporaryFolders(ctx, output, source);
    if (ctx.reuse && HasStamp(output)) ctx.reuse->Open(output);
    if (!fs::create_directory(ctx.staging))
      throw Failure("the temporary folder '" + ctx.staging.string() + "' is in the way");
    staged = true;
    WriteStamp(ctx.staging, source);
    fs::create_directory(ctx.staging / "AssetBundle");

    for (Bundle& b : ctx.bundles) CollectAssets(ctx, b);
    QZ::Framework::StringListDictionary resourceDeps;
    for (Bundle& b : ctx.bundles) CheckTemplates(ctx, b, resourceDeps);
    if (rules.contains("scripts")) PackScripts(ctx, rules["scripts"], options.bytecode);
    if (rules.contains("files")) CopyPlainFiles(ctx, rules["files"]);
    if (!ctx.errors.empty()) throw Failure("");

    QZ::Framework::VersionConfigData manifest;
    manifest.version = rules.value("version", "1.0.0");
    manifest.id = rules.contains("id") && rules["id"].is_string() ? rules["id"].get<std::string>()
                                                                  : std::string();
    if (rules.contains("id") && !QZ::Framework::VersionConfigData::IsSafeGameId(manifest.id))
      throw Failure("qzpack.json: id \"" + manifest.id +
                    "\" must be 1 to 64 letters, digits, '.', '_' or '-', not starting with '.'");
    manifest.resourceDependenceDictionary = std::move(resourceDeps);
    std::size_t done = 0;
    for (Bundle& b : ctx.bundles) {
      ContainerWriter writer(ctx.reuse);
      std::vector<std::string> files;
      for (Asset& a : b.assets) {
        files.push_back(a.entry);
        writer.Add(a.entry, std::move(a.bytes));
      }
      const fs::path file = ctx.staging / "AssetBundle" / (b.name + ".ab");
      std::string error;
      if (!writer.Write(file.string(), error)) throw Failure(error);
      ++done;
      ctx.Progress("[" + std::to_string(done) + "/" + std::to_string(ctx.bundles.size()) + "] " +
                   b.name + ".ab (" + std::to_string(b.assets.size()) + " assets)");
      if (!b.package) continue;
      manifest.assetBundleDictionary[b.key] = {b.name, Md5Hex(ReadFile(file))};
      manifest.packageDependenceDictionary[b.name] = {b.dependsOn.begin(), b.dependsOn.end()};
      manifest.fileListPackageDictionary[b.name] = std::move(files);
    }
    WarnAboutCycles(ctx);
    std::ofstream(ctx.staging / "Manifest.json") << manifest.ToJson();
    if (ctx.reuse) ctx.reuse->Save(ctx.staging);
    MoveIntoPlace(ctx.staging, output);
    ctx.Progress("wrote " + output.string());
    return 0;
  } catch (const std::exception& e) {
    if (e.what()[0]) ctx.Error(e.what());
    if (options.errors) options.errors->assign(ctx.errors.begin(), ctx.errors.end());
    else
      for (const std::string& err : ctx.errors)
        std::fprintf(stderr, "qzpack: error: %s\n", err.c_str());
    std::error_code ec;
    if (staged) fs::remove_all(ctx.staging, ec);
    return 1;
  }
}

}  // namespace qzpack
