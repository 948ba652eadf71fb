/*
 * Builds protobuf descriptor pools from serialized file descriptors and caches lookup tables for
 * each message on demand. Load and RemoveField edit a copy of the loaded files, Build makes a
 * complete new pool from that copy, and Adopt swaps it in only on success, so a failed change
 * leaves the current schema as it was. Descriptor and MessageInfo pointers therefore die with each
 * Adopt or Clear, which also raise generation_. Hooks, user defaults and hidden types are
 * remembered by full name beside the pool, so they outlive a rebuild.
 */
#include "lua-binding/modules/pb/Schema.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace qz::lua::pb {

namespace {

// Keeps the first error of a BuildFile; without a collector libprotobuf would log to stderr.
class FirstError : public gpb::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element, const gpb::Message*,
                ErrorLocation, const std::string& message) override {
    // An empty text means no error so far. Later errors are dropped, as they often just follow
    // from the first.
    if (text.empty()) text = filename + ": " + (element.empty() ? "" : element + ": ") + message;
  }
  std::string text;
};

// Gives the wire type of a single element, so a packed repeated int32 still yields Varint. The
// default case takes the remaining integer types, bool and enums.
WireType WireOf(gpb::FieldDescriptor::Type type) {
  using T = gpb::FieldDescriptor;
  switch (type) {
    case T::TYPE_DOUBLE:
    case T::TYPE_FIXED64:
    case T::TYPE_SFIXED64: return WireType::Fixed64;
    case T::TYPE_FLOAT:
    case T::TYPE_FIXED32:
    case T::TYPE_SFIXED32: return WireType::Fixed32;
    case T::TYPE_STRING:
    case T::TYPE_BYTES:
    case T::TYPE_MESSAGE: return WireType::Bytes;
    case T::TYPE_GROUP: return WireType::StartGroup;
    default: return WireType::Varint;
  }
}

template <typename Fn>
void ForEachMessage(const gpb::Descriptor* desc, const Fn& fn) {
  // The parent is visited before its nested types, which fixes the order in which Types() lists
  // them.
  fn(desc);
  for (int i = 0; i < desc->nested_type_count(); ++i) ForEachMessage(desc->nested_type(i), fn);
}

}  // namespace

// For an enum with aliases the last declared name wins: with A = 0 and B = 0, number 0 gives B.
// FindValueByNumber would give the first one, so it serves only enums without aliases.
const gpb::EnumValueDescriptor* EnumValueByNumber(const gpb::EnumDescriptor* type, int number) {
  if (type->options().allow_alias()) {
    for (int i = type->value_count() - 1; i >= 0; --i) {
      if (type->value(i)->number() == number) return type->value(i);
    }
    return nullptr;
  }
  return type->FindValueByNumber(number);
}

const FieldInfo* MessageInfo::Find(std::uint32_t number) const {
  // The dense table, when present, covers every number up to the highest field, and -1 marks a
  // gap. It is left empty for messages with high field numbers, which take the binary search
  // below.
  if (!byNumber_.empty()) {
    if (number >= byNumber_.size()) return nullptr;
    const std::int32_t at = byNumber_[number];
    return at < 0 ? nullptr : &fields[static_cast<std::size_t>(at)];
  }
  // Relies on `fields` being sorted by number, which Info establishes.
  const auto it =
      std::lower_bound(fields.begin(), fields.end(), number,
                       [](const FieldInfo& f, std::uint32_t n) { return f.number < n; });
  return it != fields.end() && it->number == number ? &*it : nullptr;
}

const FieldInfo* MessageInfo::Find(std::string_view fieldName) const {
  const auto it = byName_.find(fieldName);
  return it == byName_.end() ? nullptr : &fields[it->second];
}

// A pool exists from the start, so lookups on a schema with nothing loaded need no null check.
Schema::Schema() : pool_(std::make_unique<gpb::DescriptorPool>()) {}
Schema::~Schema() = default;

namespace {

std::string Join(const std::string& scope, const std::string& name) {
  // A file without a package has an empty scope, and its names must not get a leading dot.
  return scope.empty() ? name : scope + "." + name;
}

// The full names (no leading dot) of a message and of the messages and enums nested in it.
void CollectSymbols(const std::string& scope, const gpb::DescriptorProto& m,
                    std::vector<std::string>& out) {
  const std::string name = Join(scope, m.name());
  out.push_back(name);
  for (const auto& nested : m.nested_type()) CollectSymbols(name, nested, out);
  for (const auto& e : m.enum_type()) out.push_back(Join(name, e.name()));
}

// A type name as written in a file and the scope it is written in.
struct Reference {
  std::string name;
  std::string scope;
};

void CollectReferences(const std::string& scope, const gpb::DescriptorProto& m,
                       std::vector<Reference>& out) {
  const std::string name = Join(scope, m.name());
  for (const auto& f : m.field()) {
    // The scope is the message's own full name, so its nested types are tried before those further
    // out. Scalar fields carry no type name and add nothing.
    if (f.has_type_name()) out.push_back({f.type_name(), name});
  }
  for (const auto& f : m.extension()) {
    if (f.has_type_name()) out.push_back({f.type_name(), name});
    // The extended message is a reference as well: the file that defines it must be built before
    // this one.
    if (f.has_extendee()) out.push_back({f.extendee(), name});
  }
  for (const auto& nested : m.nested_type()) CollectReferences(name, nested, out);
}

std::vector<Reference> References(const gpb::FileDescriptorProto& file) {
  std::vector<Reference> refs;
  for (const auto& m : file.message_type()) CollectReferences(file.package(), m, refs);
  for (const auto& f : file.extension()) {
    if (f.has_type_name()) refs.push_back({f.type_name(), file.package()});
    if (f.has_extendee()) refs.push_back({f.extendee(), file.package()});
  }
  for (const auto& service : file.service()) {
    for (const auto& method : service.method()) {
      refs.push_back({method.input_type(), file.package()});
      refs.push_back({method.output_type(), file.package()});
    }
  }
  return refs;
}

// Resolves a name the way protobuf scopes it (innermost scope outward); empty when not known.
template <typename Known>
std::string Resolve(const Reference& ref, const Known& known) {
  // A leading dot marks a full name, which is tried as it stands and never searched for in outer
  // scopes.
  if (!ref.name.empty() && ref.name.front() == '.') {
    std::string name = ref.name.substr(1);
    return known(name) ? name : std::string();
  }
  std::string scope = ref.scope;
  for (;;) {
    // For "B.C" written in scope "a.M" the candidates are "a.M.B.C", "a.B.C" and "B.C". The empty
    // scope is tried once, and then the search gives up.
    std::string candidate = Join(scope, ref.name);
    if (known(candidate)) return candidate;
    if (scope.empty()) return {};
    const std::size_t dot = scope.rfind('.');
    scope = dot == std::string::npos ? std::string() : scope.substr(0, dot);
  }
}

// Removes the elements whose name `replaced` says another file now defines; true when any went.
template <typename Repeated, typename Replaced>
bool Strip(Repeated* items, const Replaced& replaced) {
  bool stripped = false;
  // Runs backward so that a deletion doesn't shift the elements still to be visited.
  for (int k = items->size() - 1; k >= 0; --k) {
    if (replaced(items->Get(k).name())) {
      items->DeleteSubrange(k, 1);
      stripped = true;
    }
  }
  return stripped;
}

// Works from the outermost message inward by recursion, and returns null if one of the enclosing
// messages is absent from the file. The pointer refers into `file` and holds only while the lists
// around it stay unchanged.
gpb::DescriptorProto* FindMessageProto(gpb::FileDescriptorProto& file, const gpb::Descriptor* d) {
  auto* list = file.mutable_message_type();
  if (const gpb::Descriptor* parent = d->containing_type()) {
    gpb::DescriptorProto* outer = FindMessageProto(file, parent);
    if (outer == nullptr) return nullptr;
    list = outer->mutable_nested_type();
  }
  for (auto& m : *list) {
    if (m.name() == d->name()) return &m;
  }
  return nullptr;
}

bool IsUnnamed(const gpb::FileDescriptorProto& file) {
  return file.name().empty() || file.name() == "<input>";
}

}  // namespace

// Takes the files by value, because it strips definitions and rewrites dependencies in them. On
// false `failure` is filled and `built` is untouched. On success `built.files` holds the stripped
// files, so a definition that was replaced stays gone in later rebuilds.
bool Schema::Build(std::vector<File> files, Built& built, LoadResult& failure) {
  const std::size_t n = files.size();
  // Who defines what: the last file that defines a top-level type owns it, and with it the types
  // nested in it.
  std::unordered_map<std::string, std::size_t> owner;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& proto = files[i].proto;
    // Later files overwrite earlier entries: if files 0 and 2 both define pkg.A, its owner is 2.
    for (const auto& m : proto.message_type()) owner[Join(proto.package(), m.name())] = i;
    for (const auto& e : proto.enum_type()) owner[Join(proto.package(), e.name())] = i;
    for (const auto& s : proto.service()) owner[Join(proto.package(), s.name())] = i;
  }
  std::vector<bool> keep(n, true);
  for (std::size_t i = 0; i < n; ++i) {
    auto& proto = files[i].proto;
    const auto replaced = [&](const std::string& name) {
      // at() finds an entry for each name asked about, since the loop above entered all top-level
      // names.
      return owner.at(Join(proto.package(), name)) != i;
    };
    bool stripped = Strip(proto.mutable_message_type(), replaced);
    // Strip stands on the left of || so that it runs even when something was stripped before.
    stripped = Strip(proto.mutable_enum_type(), replaced) || stripped;
    stripped = Strip(proto.mutable_service(), replaced) || stripped;
    // Only a file emptied by stripping is dropped; one that arrived empty stays. Remaining
    // extensions also keep a file, as they have no owner entry that could replace them.
    if (stripped && proto.message_type_size() == 0 && proto.enum_type_size() == 0 &&
        proto.service_size() == 0 && proto.extension_size() == 0) {
      keep[i] = false;
    }
    std::vector<std::string> nested;
    // Collected after stripping, so the types nested in a replaced message don't get this file as
    // their owner.
    for (const auto& m : proto.message_type()) CollectSymbols(proto.package(), m, nested);
    for (const std::string& symbol : nested) {
      // A later file's top-level type of the same name stays the later one.
      const auto [it, added] = owner.emplace(symbol, i);
      if (!added && it->second < i) it->second = i;
    }
  }

  // Each file depends on the files that define the types it uses; types of libprotobuf's
  // well-known files that no loaded file defines come from the descriptors compiled in.
  const gpb::DescriptorPool* generated = gpb::DescriptorPool::generated_pool();
  const auto known = [&](const std::string& name) {
    return owner.count(name) > 0 || generated->FindFileContainingSymbol(name) != nullptr;
  };
  std::vector<std::vector<std::size_t>> deps(n);
  std::vector<std::vector<std::string>> builtInDeps(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A dropped file owns nothing, so no other file can come to depend on it either.
    if (!keep[i]) continue;
    for (const Reference& ref : References(files[i].proto)) {
      const std::string name = Resolve(ref, known);
      if (name.empty()) continue;  // not loaded yet: a placeholder until it is
      if (const auto it = owner.find(name); it != owner.end()) {
        // A file must not depend on itself, and libprotobuf rejects a dependency that is listed
        // twice.
        if (it->second != i &&
            std::find(deps[i].begin(), deps[i].end(), it->second) == deps[i].end())
          deps[i].push_back(it->second);
      } else {
        // Never null here: Resolve returns only names that `known` accepts, and this one has no
        // owner, so the compiled-in pool has it.
        const std::string& file = generated->FindFileContainingSymbol(name)->name();
        // A loaded file of that name (another version of it) lacks the type: it stays pending.
        const bool loaded =
            std::any_of(files.begin(), files.end(), [&](const File& f) { return f.name == file; });
        if (loaded) continue;
        auto& list = builtInDeps[i];
        if (std::find(list.begin(), list.end(), file) == list.end()) list.push_back(file);
      }
    }
  }

  auto pool = std::make_unique<gpb::DescriptorPool>();
  // Lets a type that can't be found become a placeholder instead of failing the file, so schemas
  // can be loaded in any order.
  pool->AllowUnknownDependencies();
  std::unordered_set<std::string> builtIns;
  std::function<bool(const std::string&)> buildBuiltIn = [&](const std::string& name) {
    // The name is entered before the build, so a file shared by several dependents is built only
    // once in this pool.
    if (!builtIns.insert(name).second) return true;
    const gpb::FileDescriptor* file = generated->FindFileByName(name);
    // Dependencies go first, because the pool looks up imported files by name while it builds the
    // file that imports them.
    for (int d = 0; d < file->dependency_count(); ++d) {
      if (!buildBuiltIn(file->dependency(d)->name())) return false;
    }
    gpb::FileDescriptorProto proto;
    // Descriptors belong to their own pool, so a compiled-in file is carried over as a proto and
    // built again here.
    file->CopyTo(&proto);
    FirstError errors;
    if (pool->BuildFileCollectingErrors(proto, &errors) == nullptr) {
      failure = {false, 1, errors.text.empty() ? "cannot build '" + name + "'" : errors.text};
      return false;
    }
    return true;
  };
  enum class Mark : std::uint8_t { None, Visiting, Done };
  std::vector<Mark> marks(n, Mark::None);
  std::function<bool(std::size_t)> build = [&](std::size_t i) {
    if (marks[i] == Mark::Done) return true;
    // Set before the dependencies are visited, so that a path leading back to this file is
    // recognised as a cycle.
    marks[i] = Mark::Visiting;
    auto& proto = files[i].proto;
    // The imports written in the file are replaced by the computed ones. The public and weak lists
    // hold indexes into the dependency list and would point at the wrong entries if they were
    // kept.
    proto.clear_dependency();
    proto.clear_public_dependency();
    proto.clear_weak_dependency();
    for (const std::string& name : builtInDeps[i]) {
      if (!buildBuiltIn(name)) return false;
      proto.add_dependency(name);
    }
    // If A and B use each other and A comes first, B is built without A and holds placeholders for
    // A's types; then A is built with B as a dependency.
    for (const std::size_t j : deps[i]) {
      // Files that use each other's types: the edge that closes the cycle is left out, and the
      // types it would bring stay placeholders in this file.
      if (marks[j] == Mark::Visiting) continue;
      if (!build(j)) return false;
      proto.add_dependency(files[j].name);
    }
    FirstError errors;
    if (pool->BuildFileCollectingErrors(proto, &errors) == nullptr) {
      // For a newly loaded file this is its offset in the input; files kept from earlier loads
      // carry position 1.
      failure = {false, files[i].position,
                 errors.text.empty() ? "cannot build '" + files[i].name + "'" : errors.text};
      return false;
    }
    marks[i] = Mark::Done;
    return true;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i] && !build(i)) return false;
  }

  built.pool = std::move(pool);
  built.files.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    // The offset means something only for the data it was read from, so it is reset before the
    // file is stored.
    files[i].position = 1;
    built.files.push_back(std::move(files[i]));
  }
  return true;
}

void Schema::Adopt(Built built) {
  typesValid_ = false;
  // The cached infos point into the old pool, so they go before it is replaced. The name-based
  // sets stay, and Info reads them again when it rebuilds an entry.
  infos_.clear();
  pool_ = std::move(built.pool);
  files_ = std::move(built.files);
  ++generation_;
}

Schema::LoadResult Schema::Load(std::string_view data) {
  std::vector<File> incoming;
  Reader reader(data.data(), data.size());
  std::size_t at = 1;  // start of the element being read: where a failure is reported
  // Counted in a local copy and written back only after success, so a failed load uses up no
  // numbers.
  std::uint64_t unnamed = unnamed_;
  try {
    while (!reader.AtEnd()) {
      at = reader.Position();
      const auto [number, type] = reader.Tag();
      // Field 1 of a FileDescriptorSet holds the files; anything else is skipped, not rejected.
      if (number != 1 || type != WireType::Bytes) {
        reader.Skip(type, number, 0);
        continue;
      }
      const std::string_view bytes = reader.Bytes();
      File file{{}, {}, at};
      // ParsePartial + IsInitialized: the plain Parse logs to stderr on missing required fields.
      if (bytes.size() > INT_MAX ||
          !file.proto.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())) ||
          !file.proto.IsInitialized()) {
        return {false, at, "malformed file descriptor at position " + std::to_string(at)};
      }
      // Files are replaced by name, so two unnamed ones need distinct names or the second would
      // push out the first.
      if (IsUnnamed(file.proto)) file.proto.set_name("<input " + std::to_string(++unnamed) + ">");
      file.name = file.proto.name();
      incoming.push_back(std::move(file));
    }
  } catch (const Error& e) {
    return {false, at, e.what()};
  }

  // A file loaded again goes to the end: what it defines is the latest definition.
  std::vector<File> files;
  // Copies are taken, so files_ is still intact if the build fails.
  for (const File& file : files_) {
    const bool replaced = std::any_of(incoming.begin(), incoming.end(),
                                      [&](const File& f) { return f.name == file.name; });
    if (!replaced) files.push_back(file);
  }
  std::vector<std::string> names;
  for (File& file : incoming) {
    names.push_back(file.name);
    // Also covers a name that occurs twice in the same input: the later file takes the place of
    // the earlier one.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const File& f) { return f.name == file.name; }),
                files.end());
    files.push_back(std::move(file));
  }
  Built built;
  LoadResult failure;
  if (!Build(std::move(files), built, failure)) return failure;
  Adopt(std::move(built));
  unnamed_ = unnamed;
  // Loading a type again makes it visible again, nested messages and enums included. The file can
  // be missing from the pool when later files took over everything it defined, hence the null
  // tests.
  for (const std::string& name : names) {
    const gpb::FileDescriptor* file = pool_->FindFileByName(name);
    for (int i = 0; file != nullptr && i < file->message_type_count(); ++i) {
      ForEachMessage(file->message_type(i), [&](const gpb::Descriptor* d) {
        hidden_.erase(d->full_name());
        for (int e = 0; e < d->enum_type_count(); ++e) hidden_.erase(d->enum_type(e)->full_name());
      });
    }
    for (int e = 0; file != nullptr && e < file->enum_type_count(); ++e)
      hidden_.erase(file->enum_type(e)->full_name());
  }
  // The position just past the input, counted from 1; empty input succeeds and gives 1.
  return {true, data.size() + 1, {}};
}

// The number is used only when the name is empty. There is no in-place edit of a pool: the field
// is removed from a copy of the file and everything is rebuilt, so MessageInfo pointers obtained
// before a successful call are invalid after it.
bool Schema::RemoveField(std::string_view type, std::string_view fieldName, std::int64_t number) {
  const MessageInfo* info = FindMessage(type);
  if (info == nullptr) return false;
  const FieldInfo* field = nullptr;
  if (fieldName.empty()) {
    // The range is checked before narrowing, since 4294967297 would otherwise turn into field 1.
    if (number > 0 && number <= kMaxFieldNumber)
      field = info->Find(static_cast<std::uint32_t>(number));
  } else {
    field = info->Find(fieldName);
  }
  if (field == nullptr) return false;
  const gpb::FieldDescriptor* fd = field->desc;
  std::vector<File> files = files_;
  const auto file = std::find_if(files.begin(), files.end(),
                                 [&](const File& f) { return f.name == fd->file()->name(); });
  if (file == files.end()) return false;  // a built-in file
  const std::string name = fd->name();
  const auto remove = [&](auto* list) {
    for (int k = 0; k < list->size(); ++k) {
      if (list->Get(k).name() == name) {
        list->DeleteSubrange(k, 1);
        return true;
      }
    }
    return false;
  };
  // An extension is stored where it is declared, not in the message it extends: in the enclosing
  // message if it has a scope, otherwise at the top level of the file.
  if (fd->is_extension()) {
    const gpb::Descriptor* scope = fd->extension_scope();
    gpb::DescriptorProto* holder =
        scope == nullptr ? nullptr : FindMessageProto(file->proto, scope);
    if (scope != nullptr && holder == nullptr) return false;
    if (!remove(holder == nullptr ? file->proto.mutable_extension() : holder->mutable_extension()))
      return false;
  } else {
    gpb::DescriptorProto* message = FindMessageProto(file->proto, info->desc);
    if (message == nullptr || !remove(message->mutable_field())) return false;
    // A oneof left without members is removed with it (libprotobuf refuses empty oneofs).
    for (int o = message->oneof_decl_size() - 1; o >= 0; --o) {
      const bool used =
          std::any_of(message->field().begin(), message->field().end(),
                      [&](const auto& f) { return f.has_oneof_index() && f.oneof_index() == o; });
      if (used) continue;
      message->mutable_oneof_decl()->DeleteSubrange(o, 1);
      // Fields refer to oneofs by index, so those past the gap move down: with oneof 1 removed,
      // index 2 becomes 1.
      for (auto& f : *message->mutable_field()) {
        if (f.has_oneof_index() && f.oneof_index() > o) f.set_oneof_index(f.oneof_index() - 1);
      }
    }
  }
  Built built;
  LoadResult failure;
  // If the remaining files don't build, the details are dropped and the current schema stays in
  // use.
  if (!Build(std::move(files), built, failure)) return false;
  Adopt(std::move(built));
  return true;
}

// Unlike Adopt, this also forgets the hidden, hooked and defaulted names, so types loaded
// afterwards start without them. The counter for unnamed files keeps running.
void Schema::Clear() {
  typesValid_ = false;
  infos_.clear();
  pool_ = std::make_unique<gpb::DescriptorPool>();
  files_.clear();
  hidden_.clear();
  hooked_.clear();
  encodeHooked_.clear();
  userDefaults_.clear();
  ++generation_;
}

// The type stays in the pool, so fields that refer to it keep their descriptor; lookups by name
// and Types() leave it out until a file defining it is loaded again.
void Schema::Hide(std::string_view name) {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  typesValid_ = false;
  hidden_.emplace(name);
  SetHooked(std::string(name), false);
  SetUserDefaults(std::string(name), false);
}

const gpb::Descriptor* Schema::Lookup(std::string_view name) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const gpb::Descriptor* desc = pool_->FindMessageTypeByName(std::string(name));
  // A placeholder has a name but no fields, so it is reported as not found until its real
  // definition is loaded.
  return desc != nullptr && !desc->is_placeholder() && !Hidden(desc->full_name()) ? desc : nullptr;
}

const MessageInfo* Schema::FindMessage(std::string_view name) {
  const gpb::Descriptor* desc = Lookup(name);
  return desc == nullptr ? nullptr : &Info(desc);
}

const gpb::EnumDescriptor* Schema::FindEnum(std::string_view name) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const gpb::EnumDescriptor* desc = pool_->FindEnumTypeByName(std::string(name));
  return desc != nullptr && !desc->is_placeholder() && !Hidden(desc->full_name()) ? desc : nullptr;
}

const MessageInfo& Schema::Info(const gpb::Descriptor* desc) {
  if (const auto it = infos_.find(desc); it != infos_.end()) return *it->second;
  // Thrown before the slot is created, so a failed call leaves no empty entry that a later call
  // would take for a finished one.
  if (desc->is_placeholder()) throw Error("type '." + desc->full_name() + "' is not loaded");
  auto& slot = infos_[desc];
  // Held by pointer, so references handed out earlier stay valid while more entries are added.
  slot = std::make_unique<MessageInfo>();
  MessageInfo& info = *slot;
  info.desc = desc;
  info.name = "." + desc->full_name();
  info.proto3 = desc->file()->syntax() == gpb::FileDescriptor::SYNTAX_PROTO3;
  info.mapEntry = desc->options().map_entry();
  // These flags are copies of the set entries for quick access; the setters below keep both in
  // step.
  info.hasHook = hooked_.count(desc->full_name()) > 0;
  info.hasEncodeHook = encodeHooked_.count(desc->full_name()) > 0;
  info.hasUserDefaults = userDefaults_.count(desc->full_name()) > 0;

  std::vector<const gpb::FieldDescriptor*> declared;
  for (int i = 0; i < desc->field_count(); ++i) declared.push_back(desc->field(i));
  std::vector<const gpb::FieldDescriptor*> extensions;
  pool_->FindAllExtensions(desc, &extensions);
  // Sorted because the pool promises no order; this makes the declared list, and the winner of a
  // clash between extensions, the same on each run.
  std::sort(extensions.begin(), extensions.end(),
            [](const auto* a, const auto* b) { return a->number() < b->number(); });
  for (const gpb::FieldDescriptor* ext : extensions) {
    // Extensions go by their own name; one that a field already has keeps to its number.
    const bool clash = std::any_of(declared.begin(), declared.end(), [&](const auto* d) {
      return d->name() == ext->name() || d->number() == ext->number();
    });
    if (!clash) declared.push_back(ext);
  }
  for (const gpb::FieldDescriptor* fd : declared) {
    FieldInfo f;
    f.desc = fd;
    f.name = fd->name();
    f.number = static_cast<std::uint32_t>(fd->number());
    f.type = fd->type();
    f.wire = WireOf(f.type);
    f.repeated = fd->is_repeated();
    f.packed = fd->is_packed();
    // `packed` is what the schema asks for, while `packable` says the element type allows it at
    // all; the two differ for a repeated int32 declared unpacked.
    f.packable = f.repeated && fd->is_packable();
    f.map = fd->is_map();
    f.presence = fd->has_presence();
    f.utf8 = f.type == gpb::FieldDescriptor::TYPE_STRING &&
             fd->file()->syntax() == gpb::FileDescriptor::SYNTAX_PROTO3;
    f.extension = fd->is_extension();
    f.enumType = fd->enum_type();
    f.messageType = fd->message_type();
    info.fields.push_back(std::move(f));
  }
  // Must come before any index is taken: `declared`, the oneof members and both lookup tables hold
  // positions in `fields`, and Find's binary search needs this order.
  std::sort(info.fields.begin(), info.fields.end(),
            [](const FieldInfo& a, const FieldInfo& b) { return a.number < b.number; });
  // Records the declaration order as indexes: with b = 2 declared before a = 1, `fields` is [a, b]
  // and `declared` is [1, 0].
  for (const gpb::FieldDescriptor* fd : declared) {
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
      if (info.fields[i].desc == fd) info.declared.push_back(i);
    }
  }

  // Leaves out the synthetic oneofs of proto3 optional fields. libprotobuf places those after the
  // real ones, so `o` is a valid index for oneof_decl.
  for (int o = 0; o < desc->real_oneof_decl_count(); ++o) {
    const gpb::OneofDescriptor* oneof = desc->oneof_decl(o);
    OneofInfo entry{oneof->name(), {}};
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
      if (!info.fields[i].extension && info.fields[i].desc->real_containing_oneof() == oneof) {
        info.fields[i].oneof = o;
        entry.members.push_back(i);
      }
    }
    info.oneofs.push_back(std::move(entry));
  }

  // Bounds the memory for each message: the table has at most 1024 entries. Fields 1, 2 and 5 give
  // [-1, 0, 1, -1, -1, 2].
  constexpr std::uint32_t kDenseLimit = 1024;
  if (!info.fields.empty() && info.fields.back().number < kDenseLimit) {
    info.byNumber_.assign(info.fields.back().number + 1, -1);
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
      info.byNumber_[info.fields[i].number] = static_cast<std::int32_t>(i);
    }
  }
  for (std::size_t i = 0; i < info.fields.size(); ++i) info.byName_.emplace(info.fields[i].name, i);
  return info;
}

// The list is cached until Adopt, Clear or Hide resets typesValid_, so the returned reference
// shows new content once a later call rebuilds it.
const std::vector<Schema::TypeEntry>& Schema::Types() {
  if (typesValid_) return types_;
  std::vector<TypeEntry> types;
  const auto addEnum = [&](const gpb::EnumDescriptor* e) {
    if (!Hidden(e->full_name())) types.push_back({"." + e->full_name(), e->name(), "enum"});
  };
  // Only loaded files are walked, so built-in files pulled in as dependencies aren't listed.
  for (const File& loaded : files_) {
    const gpb::FileDescriptor* file = pool_->FindFileByName(loaded.name);
    if (file == nullptr) continue;
    for (int i = 0; i < file->message_type_count(); ++i) {
      ForEachMessage(file->message_type(i), [&](const gpb::Descriptor* d) {
        if (!Hidden(d->full_name())) {
          types.push_back(
              {"." + d->full_name(), d->name(), d->options().map_entry() ? "map" : "message"});
        }
        for (int e = 0; e < d->enum_type_count(); ++e) addEnum(d->enum_type(e));
      });
    }
    for (int e = 0; e < file->enum_type_count(); ++e) addEnum(file->enum_type(e));
  }
  types_ = std::move(types);
  typeIndex_.clear();
  // The keys keep the leading dot of the listed names, and the index is rebuilt together with the
  // list so that positions match.
  for (std::size_t i = 0; i < types_.size(); ++i) typeIndex_.emplace(types_[i].name, i);
  typesValid_ = true;
  return types_;
}

// Expects the full name without a leading dot. A cached entry is changed in place, which keeps its
// pointers valid; a type not cached or not loaded yet picks the flag up from the set in Info.
void Schema::SetHooked(const std::string& fullName, bool hooked) {
  if (hooked) {
    hooked_.insert(fullName);
  } else {
    hooked_.erase(fullName);
  }
  if (const gpb::Descriptor* desc = pool_->FindMessageTypeByName(fullName)) {
    if (const auto it = infos_.find(desc); it != infos_.end()) it->second->hasHook = hooked;
  }
}

// Tracked apart from SetHooked, so a type can have either kind of hook without the other.
void Schema::SetEncodeHooked(const std::string& fullName, bool hooked) {
  if (hooked) {
    encodeHooked_.insert(fullName);
  } else {
    encodeHooked_.erase(fullName);
  }
  if (const gpb::Descriptor* desc = pool_->FindMessageTypeByName(fullName)) {
    if (const auto it = infos_.find(desc); it != infos_.end()) it->second->hasEncodeHook = hooked;
  }
}

// The name must start with a dot, as in Types(). The result is a zero-based position in that list,
// or -1, and Types() runs first because the index may be stale.
int Schema::TypeIndex(std::string_view name) {
  Types();
  const auto it = typeIndex_.find(std::string(name));
  return it == typeIndex_.end() ? -1 : static_cast<int>(it->second);
}

// Records only that defaults exist. The name may belong to a type that isn't loaded, in which case
// the set alone is updated.
void Schema::SetUserDefaults(const std::string& fullName, bool set) {
  if (set) {
    userDefaults_.insert(fullName);
  } else {
    userDefaults_.erase(fullName);
  }
  if (const gpb::Descriptor* desc = pool_->FindMessageTypeByName(fullName)) {
    if (const auto it = infos_.find(desc); it != infos_.end()) it->second->hasUserDefaults = set;
  }
}

}  // namespace qz::lua::pb
