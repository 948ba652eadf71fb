// qzapidoc: the Lua API reference (docs/lua-api.md) from `qzgame --dump-api` and the `/*# */` doc
// blocks of the files that register the exports.
//
//   qzapidoc DUMP.json ROOT OUT.md           writes OUT.md
//   qzapidoc --check DUMP.json ROOT OUT.md   writes nothing; fails when OUT.md is not what it would
//                                            write, or when a class or member has no doc block
//
// Doc blocks. A block is a comment that opens with "/*#". Each of its lines that starts with an API
// name documents that name: "Class.member", "Class:method", or "Class" itself, written with the
// class's full Lua name ("QZ.Framework.ResourceManager.LoadTextAsync(path [, loadedProcess])") and
// followed by "(", " (", " ->", " —", ":", " /" or the end of the line. On such a head line,
// " / " separates more names; ".name" and ":name" there mean a member of the class named before;
// ", name(" adds a member of the line's class.
// The lines after a head line, up to the next one, are its description. A constructor ("New") is
// documented by "Class(...)" or "Class.New(...)"; "obj:Method(" on a head line names a method of
// the line's class. Inside a block, a line may start with a bare member name of the block's class
// ("HideWindow(id) — ..."). A block whose first line is "Class: ...", "Class (...): ..." or
// "Class — ..." also documents every member of Class it mentions as a word (short listings of
// plain properties).
// A class needs a block of its own unless every member has one. Blocks may sit anywhere in a file
// that registers the class or the member.
//
// A block whose text starts with "Not exported" (kinds the engine does not have yet, say) goes, as
// written, into the reference's last section.
//
// Missing blocks are reported as "FILE:LINE: NAME has no /*# */ doc block" (the registration call),
// paths relative to ROOT. Exit codes: 0 ok, 1 stale or missing blocks, 2 bad arguments or input.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "qzapidoc: %s\n", message.c_str());
  std::exit(2);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The registering file relative to ROOT. The compiler names it as it was given: absolute, or
// relative to the build folder when a compiler cache rewrote the paths ("../../shell/x.cpp"), so a
// relative name is matched by its longest tail that exists under ROOT.
std::string Relative(const std::string& file, const fs::path& root) {
  std::error_code ec;
  const fs::path r = fs::weakly_canonical(root, ec);
  if (fs::path(file).is_absolute()) {
    const fs::path p = fs::weakly_canonical(file, ec);
    const std::string ps = p.generic_string(), rs = r.generic_string() + "/";
    if (ps.rfind(rs, 0) == 0) return ps.substr(rs.size());
  }
  const fs::path named(file);
  const std::vector<fs::path> parts(named.begin(), named.end());
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == ".." || parts[i] == "." || parts[i] == "/") continue;
    fs::path tail;
    for (size_t j = i; j < parts.size(); ++j) tail /= parts[j];
    if (fs::is_regular_file(r / tail, ec)) return tail.generic_string();
  }
  return fs::path(file).generic_string();
}

std::string Trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The dotted name at the start of s ("A.B.c", "A.B:m" as "A.B.m"), and where it ends.
std::string NameAt(std::string_view s, size_t& end) {
  std::string name;
  size_t i = 0;
  while (true) {
    if (i >= s.size() || !IdentStart(s[i])) break;
    const size_t start = i;
    while (i < s.size() && IdentChar(s[i])) ++i;
    name += s.substr(start, i - start);
    if (i + 1 < s.size() && (s[i] == '.' || s[i] == ':') && IdentStart(s[i + 1])) {
      name += '.';
      ++i;
      continue;
    }
    break;
  }
  end = i;
  return name;
}

bool HeadFollows(std::string_view rest) {
  for (std::string_view f : {"(", " (", " ->", " —", ":", " /"})
    if (rest.rfind(f, 0) == 0) return true;
  return Trim(rest).empty();
}

struct Doc {
  std::string head;  // the head line as written
  std::vector<std::string> text;
};

// Documented names of one file: name -> its doc.
using Docs = std::map<std::string, Doc>;

struct Names {
  std::set<std::string> classes;
  std::set<std::string> all;  // classes and "Class.member"
  bool Has(const std::string& n) const { return all.count(n) != 0; }
};

// Blocks that list what is not exported ("Not exported: ..."), in the order found.
std::vector<std::string>& NotExported() {
  static std::vector<std::string> blocks;
  return blocks;
}

// Reads every doc block of the text.
void ReadBlocks(const std::string& source, const Names& known, Docs& docs) {
  size_t at = 0;
  while ((at = source.find("/*#", at)) != std::string::npos) {
    const size_t end = source.find("*/", at);
    if (end == std::string::npos) break;
    const std::string block = source.substr(at + 3, end - at - 3);
    at = end + 2;
    if (Trim(block).rfind("Not exported", 0) == 0) {
      std::istringstream notes(block);
      std::string note, text;
      while (std::getline(notes, note))
        if (const std::string t = Trim(note); !t.empty()) text += (text.empty() ? "" : "\n") + t;
      NotExported().push_back(text);
      continue;
    }
    std::istringstream lines(block);
    std::vector<std::string> current;  // the names the lines now describe
    std::string blockClass, listingClass;
    std::set<std::string> precise;
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
      const std::string t = Trim(line);
      size_t nameEnd = 0;
      std::string name = NameAt(t, nameEnd);
      const std::string_view rest = std::string_view(t).substr(nameEnd);
      // A bare member name continues the block's class ("HideWindow(id) — ...").
      if (!name.empty() && !known.Has(name) && !blockClass.empty() &&
          known.Has(blockClass + "." + name))
        name = blockClass + "." + name;
      std::vector<std::string> heads;
      if (!name.empty() && known.Has(name) && HeadFollows(rest)) {
        const bool isClass = known.classes.count(name) != 0;
        const std::string klass = isClass ? name : name.substr(0, name.rfind('.'));
        blockClass = klass;
        if (first && isClass &&
            (rest.rfind(":", 0) == 0 || rest.rfind(" (", 0) == 0 || rest.rfind(" —", 0) == 0))
          listingClass = klass;  // "Class: a, b (read only); c(x)": every member named in it
        auto add = [&](const std::string& n) {
          if (known.Has(n) && std::find(heads.begin(), heads.end(), n) == heads.end())
            heads.push_back(n);
        };
        // "Class(...)" is the constructor, not the class.
        if (isClass && rest.rfind("(", 0) == 0) add(name + ".New");
        else add(name);
        for (size_t slash = t.find(" / "); slash != std::string::npos;
             slash = t.find(" / ", slash + 3)) {
          std::string_view more = std::string_view(t).substr(slash + 3);
          if (!more.empty() && (more[0] == '.' || more[0] == ':')) more.remove_prefix(1);
          size_t e = 0;
          const std::string n = NameAt(more, e);
          if (n.empty()) continue;
          if (known.Has(n)) {
            add(n);
            if (known.classes.count(n) && more.substr(e).rfind("(", 0) == 0) add(n + ".New");
          } else if (n == "New" || known.Has(klass + "." + n)) {
            add(klass + "." + n);
          }
        }
        // ", Name(" on a head line: one more member of the line's class ("ShowChild(...), HideChild(...)").
        for (size_t comma = t.find(", "); comma != std::string::npos;
             comma = t.find(", ", comma + 2)) {
          size_t e = 0;
          const std::string n = NameAt(std::string_view(t).substr(comma + 2), e);
          if (!n.empty() && t.compare(comma + 2 + e, 1, "(") == 0 && known.Has(klass + "." + n))
            add(klass + "." + n);
        }
        // "obj:Method(" anywhere on a head line: a method of the block's class.
        for (size_t colon = t.find(':'); colon != std::string::npos;
             colon = t.find(':', colon + 1)) {
          size_t e = 0;
          const std::string n = NameAt(std::string_view(t).substr(colon + 1), e);
          if (!n.empty() && t.compare(colon + 1 + e, 1, "(") == 0 && known.Has(klass + "." + n))
            add(klass + "." + n);
        }
      }
      first = false;
      if (!heads.empty()) {
        current = heads;
        for (const std::string& h : heads) {
          docs[h] = Doc{t, {}};
          precise.insert(h);
        }
      } else if (!current.empty() && !t.empty()) {
        for (const std::string& h : current) docs[h].text.push_back(t);
      }
    }
    if (listingClass.empty()) continue;
    // Every member of the listing class that the block names as a word.
    for (size_t i = 0; i < block.size();) {
      if (!IdentStart(block[i]) || (i > 0 && (IdentChar(block[i - 1]) || block[i - 1] == '.'))) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < block.size() && IdentChar(block[j])) ++j;
      const std::string member = listingClass + "." + block.substr(i, j - i);
      if (known.Has(member) && !precise.count(member) && !docs.count(member))
        docs[member] = Doc{member, {"(see " + listingClass + ")"}};
      i = j;
    }
  }
}

// "`code` — text" from a head line "code — text".
std::string ShowHead(const std::string& head) {
  const size_t dash = head.find(" — ");
  if (dash == std::string::npos) return "`" + head + "`";
  return "`" + head.substr(0, dash) + "` —" + head.substr(dash + 4);
}

std::string Join(const json& list, const char* sep) {
  std::string s;
  for (const auto& v : list) {
    if (!s.empty()) s += sep;
    s += v.get<std::string>();
  }
  return s;
}

std::string TypesOf(const json& m) {
  const std::string kind = m["kind"];
  const std::string results = Join(m["results"], ", ");
  if (kind == "property" || kind == "static property" || kind == "constant" || kind == "event")
    return results;
  std::string s = "(" + Join(m["params"], ", ") + ")";
  if (!results.empty()) s += " -> " + results;
  return s;
}

std::string Group(const std::string& file) {
  std::string g = file;
  const std::string exports = "shell/exports/";
  if (const size_t p = g.find(exports); p != std::string::npos) g = g.substr(p + exports.size());
  if (const size_t dot = g.rfind('.'); dot != std::string::npos) g = g.substr(0, dot);
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool check = false;
  if (!args.empty() && args[0] == "--check") {
    check = true;
    args.erase(args.begin());
  }
  if (args.size() != 3) {
    std::fputs("usage: qzapidoc [--check] DUMP.json ROOT OUT.md\n", stderr);
    return 2;
  }
  const fs::path root = args[1], out = args[2];
  json dump;
  try {
    dump = json::parse(ReadFile(args[0]));
  } catch (const json::exception& e) {
    Fail(args[0] + ": " + e.what());
  }

  // Every API name, and the files that register them.
  Names known;
  std::set<std::string> files;
  for (auto& c : dump["classes"]) {
    const std::string cls = c["name"];
    known.classes.insert(cls);
    known.all.insert(cls);
    c["file"] = Relative(c["file"], root);
    files.insert(c["file"].get<std::string>());
    for (auto& m : c["members"]) {
      known.all.insert(cls + "." + m["name"].get<std::string>());
      m["file"] = Relative(m["file"], root);
      files.insert(m["file"].get<std::string>());
    }
  }
  std::map<std::string, Docs> docsByFile;
  for (const std::string& f : files) ReadBlocks(ReadFile(root / f), known, docsByFile[f]);
  auto findDoc = [&](const std::string& name, const std::string& file,
                     const std::string& classFile) -> const Doc* {
    for (const std::string& f : {file, classFile}) {
      const Docs& d = docsByFile[f];
      if (auto it = d.find(name); it != d.end()) return &it->second;
    }
    return nullptr;
  };

  // The reference, grouped by the registering file; and the missing blocks.
  std::vector<std::string> missing;
  std::vector<std::string> groupOrder;
  std::map<std::string, std::string> groups;
  for (const auto& c : dump["classes"]) {
    const std::string cls = c["name"], file = c["file"];
    std::string body;
    const Doc* classDoc = findDoc(cls, file, file);
    bool allMembers = !c["members"].empty();
    // Members that share a head line (a block naming several) make one entry.
    struct Entry {
      const Doc* doc;
      std::vector<std::string> types;
    };
    std::vector<Entry> entries;
    for (const auto& m : c["members"]) {
      const std::string name = cls + "." + m["name"].get<std::string>();
      const Doc* doc = findDoc(name, m["file"], file);
      if (!doc) {
        allMembers = false;
        missing.push_back(m["file"].get<std::string>() + ":" +
                          std::to_string(m["line"].get<int>()) + ": " + name +
                          " has no /*# */ doc block");
        continue;
      }
      std::string kind = m["kind"];
      if (m["kind"] == "property" || m["kind"] == "static property")
        kind += m["writable"].get<bool>() ? ", read/write" : ", read only";
      const std::string type =
          "*" + kind + "* `" + m["name"].get<std::string>() + "`: `" + TypesOf(m) + "`";
      auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.doc->head == doc->head && e.doc->text == doc->text;
      });
      if (same != entries.end()) same->types.push_back(type);
      else entries.push_back({doc, {type}});
    }
    std::string members;
    for (const Entry& e : entries) {
      members += "- " + ShowHead(e.doc->head);
      for (const std::string& t : e.types) members += "  \n  " + t;
      for (const std::string& t : e.doc->text) members += "  \n  " + t;
      members += "\n";
    }
    if (!classDoc && !allMembers)
      missing.push_back(file + ":" + std::to_string(c["line"].get<int>()) + ": " + cls +
                        " has no /*# */ doc block");
    body += "### " + cls + "\n\n";
    std::string facts;
    if (!c["base"].get<std::string>().empty())
      facts += "base `" + c["base"].get<std::string>() + "`";
    if (c["sealed"].get<bool>()) facts += std::string(facts.empty() ? "" : "; ") + "sealed";
    if (!facts.empty()) body += "*" + facts + "*\n\n";
    if (classDoc) {
      if (classDoc->head != cls) body += classDoc->head + "\n";
      for (const std::string& t : classDoc->text) body += t + "\n";
      if (classDoc->head != cls || !classDoc->text.empty()) body += "\n";
    }
    body += members + "\n";
    const std::string group = Group(file);
    if (!groups.count(group)) groupOrder.push_back(group);
    groups[group] += body;
  }

  std::string md =
      "# Lua API reference\n\n"
      "Generated by `scripts/lua-api.sh` from `qzgame --dump-api` and the `/*# */` doc blocks of\n"
      "shell/exports; do not edit by hand. Types are those the binding converts: `number`,\n"
      "`string`, `boolean`, `table`, `function(...)` (a callback of that signature), a class name\n"
      "(an object; engine objects read as nil once destroyed), `T?` (nil allowed), `...` (any\n"
      "number of arguments). Out-parameters come back as extra results. Sealed classes refuse\n"
      "assignments to names they do not have (\"no member 'X' in class Y\"). `print(...)` writes\n"
      "its arguments (as `tostring` writes them, tab-separated) to the log at information level\n"
      "with the context \"lua\", so they reach the console and the `--log` file.\n\n";
  md += "## Contents\n\n";
  for (const std::string& g : groupOrder) md += "- " + g + "\n";
  md += "- Callback signatures\n";
  if (!NotExported().empty()) md += "- Not exported\n";
  md += "\n";
  for (const std::string& g : groupOrder) md += "## " + g + "\n\n" + groups[g];
  md +=
      "## Callback signatures\n\n"
      "A Lua function converts only into these; nil is the shared no-op.\n\n"
      "| Group | Row | Signature |\n|---|---|---|\n";
  for (const auto& cb : dump["callbacks"])
    md += "| " + cb["group"].get<std::string>() + " | " + cb["name"].get<std::string>() + " | `" +
          cb["signature"].get<std::string>() + "` |\n";

  if (!NotExported().empty()) {
    md += "\n## Not exported\n\n";
    for (const std::string& n : NotExported()) md += n + "\n\n";
    md.pop_back();
  }

  for (const std::string& m : missing) std::fprintf(stderr, "%s\n", m.c_str());
  if (check) {
    std::error_code ec;
    const std::string current = fs::exists(out, ec) ? ReadFile(out) : std::string();
    if (current != md)
      std::fprintf(stderr, "qzapidoc: %s is not current; regenerate it with scripts/lua-api.sh\n",
                   out.string().c_str());
    return current != md || !missing.empty() ? 1 : 0;
  }
  std::ofstream(out, std::ios::binary) << md;
  return missing.empty() ? 0 : 1;
}
