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
    if (text.empty()) text = filename + ": " + (element.empty() ? "" : element + ": ") + message;
  }
  std::string text;
};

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
  fn(desc);
  for (int i = 0; i < desc->nested_type_count(); ++i) ForEachMessage(desc->nested_type(i), fn);
}

}  // namespace

const FieldInfo* MessageInfo::Find(std::uint32_t number) const {
  if (!byNumber_.empty()) {
    if (number >= byNumber_.size()) return nullptr;
    const std::int32_t at = byNumber_[number];
    return at < 0 ? nullptr : &fields[static_cast<std::size_t>(at)];
  }
  const auto it =
      std::lower_bound(fields.begin(), fields.end(), number,
                       [](const FieldInfo& f, std::uint32_t n) { return f.number < n; });
  return it != fields.end() && it->number == number ? &*it : nullptr;
}

const FieldInfo* MessageInfo::Find(std::string_view fieldName) const {
  const auto it = byName_.find(fieldName);
  return it == byName_.end() ? nullptr : &fields[it->second];
}

Schema::Schema() : pool_(std::make_unique<gpb::DescriptorPool>()) {}
Schema::~Schema() = default;

Schema::LoadResult Schema::Load(std::string_view data) {
  struct Incoming {
    gpb::FileDescriptorProto proto;
    std::size_t position;
  };
  std::vector<Incoming> incoming;
  Reader reader(data.data(), data.size());
  std::size_t at = 1;  // start of the element being read: where a failure is reported
  try {
    while (!reader.AtEnd()) {
      at = reader.Position();
      const auto [number, type] = reader.Tag();
      if (number != 1 || type != WireType::Bytes) {
        reader.Skip(type, number, 0);
        continue;
      }
      const std::string_view bytes = reader.Bytes();
      Incoming file{{}, at};
      // ParsePartial + IsInitialized: the plain Parse logs to stderr on missing required fields.
      if (bytes.size() > INT_MAX ||
          !file.proto.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())) ||
          !file.proto.IsInitialized()) {
        return {false, at, "malformed file descriptor at position " + std::to_string(at)};
      }
      if (!file.proto.has_name())
        return {false, at, "file descriptor without a name at position " + std::to_string(at)};
      incoming.push_back(std::move(file));
    }
  } catch (const Error& e) {
    return {false, at, e.what()};
  }

  auto files = files_;
  auto order = order_;
  std::map<std::string, std::size_t> positions;
  for (auto& file : incoming) {
    const std::string& name = file.proto.name();
    if (!files.count(name)) order.push_back(name);
    positions[name] = file.position;
    files[name] = std::move(file.proto);
  }

  // Build in dependency order; imports of well-known files that the set left out come from the
  // descriptors compiled into libprotobuf.
  auto pool = std::make_unique<gpb::DescriptorPool>();
  enum class Mark : std::uint8_t { Visiting, Done };
  std::map<std::string, Mark> marks;
  LoadResult failure;
  const auto positionOf = [&](const std::string& name) {
    const auto it = positions.find(name);
    return it == positions.end() ? std::size_t{1} : it->second;
  };
  std::function<bool(const std::string&, const std::string&)> build =
      [&](const std::string& name, const std::string& importer) {
        const auto mark = marks.find(name);
        if (mark != marks.end()) {
          if (mark->second == Mark::Done) return true;
          failure = {false, positionOf(name), "import cycle through '" + name + "'"};
          return false;
        }
        auto it = files.find(name);
        if (it == files.end()) {
          const gpb::FileDescriptor* builtIn =
              gpb::DescriptorPool::generated_pool()->FindFileByName(name);
          if (builtIn == nullptr) {
            failure = {false, positionOf(importer),
                       "'" + importer + "' imports '" + name + "', which is not loaded"};
            return false;
          }
          gpb::FileDescriptorProto proto;
          builtIn->CopyTo(&proto);
          it = files.emplace(name, std::move(proto)).first;
          order.push_back(name);
        }
        marks[name] = Mark::Visiting;
        for (const std::string& dependency : it->second.dependency()) {
          if (!build(dependency, name)) return false;
        }
        FirstError errors;
        if (pool->BuildFileCollectingErrors(it->second, &errors) == nullptr) {
          failure = {false, positionOf(name),
                     errors.text.empty() ? "cannot build '" + name + "'" : errors.text};
          return false;
        }
        marks[name] = Mark::Done;
        return true;
      };
  for (const std::string& name : std::vector<std::string>(order)) {
    if (!build(name, name)) return failure;
  }

  infos_.clear();
  pool_ = std::move(pool);
  files_ = std::move(files);
  order_ = std::move(order);
  ++generation_;
  for (const auto& [name, position] : positions) {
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
  return {true, data.size() + 1, {}};
}

void Schema::Clear() {
  infos_.clear();
  pool_ = std::make_unique<gpb::DescriptorPool>();
  files_.clear();
  order_.clear();
  hidden_.clear();
  hooked_.clear();
  userDefaults_.clear();
  ++generation_;
}

void Schema::Hide(std::string_view name) {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  hidden_.emplace(name);
  SetHooked(std::string(name), false);
  SetUserDefaults(std::string(name), false);
}

const gpb::Descriptor* Schema::Lookup(std::string_view name) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const gpb::Descriptor* desc = pool_->FindMessageTypeByName(std::string(name));
  return desc != nullptr && !Hidden(desc->full_name()) ? desc : nullptr;
}

const MessageInfo* Schema::FindMessage(std::string_view name) {
  const gpb::Descriptor* desc = Lookup(name);
  return desc == nullptr ? nullptr : &Info(desc);
}

const gpb::EnumDescriptor* Schema::FindEnum(std::string_view name) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const gpb::EnumDescriptor* desc = pool_->FindEnumTypeByName(std::string(name));
  return desc != nullptr && !Hidden(desc->full_name()) ? desc : nullptr;
}

const MessageInfo& Schema::Info(const gpb::Descriptor* desc) {
  auto& slot = infos_[desc];
  if (slot) return *slot;
  slot = std::make_unique<MessageInfo>();
  MessageInfo& info = *slot;
  info.desc = desc;
  info.name = "." + desc->full_name();
  info.proto3 = desc->file()->syntax() == gpb::FileDescriptor::SYNTAX_PROTO3;
  info.mapEntry = desc->options().map_entry();
  info.hasHook = hooked_.count(desc->full_name()) > 0;
  info.hasUserDefaults = userDefaults_.count(desc->full_name()) > 0;

  for (int i = 0; i < desc->field_count(); ++i) {
    const gpb::FieldDescriptor* fd = desc->field(i);
    FieldInfo f;
    f.desc = fd;
    f.name = fd->name();
    f.number = static_cast<std::uint32_t>(fd->number());
    f.type = fd->type();
    f.wire = WireOf(f.type);
    f.repeated = fd->is_repeated();
    f.packed = fd->is_packed();
    f.packable = f.repeated && fd->is_packable();
    f.map = fd->is_map();
    f.presence = fd->has_presence();
    f.utf8 = f.type == gpb::FieldDescriptor::TYPE_STRING && info.proto3;
    f.enumType = fd->enum_type();
    f.messageType = fd->message_type();
    info.fields.push_back(std::move(f));
  }
  std::sort(info.fields.begin(), info.fields.end(),
            [](const FieldInfo& a, const FieldInfo& b) { return a.number < b.number; });

  for (int o = 0; o < desc->real_oneof_decl_count(); ++o) {
    const gpb::OneofDescriptor* oneof = desc->oneof_decl(o);
    OneofInfo entry{oneof->name(), {}};
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
      if (info.fields[i].desc->real_containing_oneof() == oneof) {
        info.fields[i].oneof = o;
        entry.members.push_back(i);
      }
    }
    info.oneofs.push_back(std::move(entry));
  }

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

std::vector<Schema::TypeEntry> Schema::Types() const {
  std::vector<TypeEntry> types;
  const auto addEnum = [&](const gpb::EnumDescriptor* e) {
    if (!Hidden(e->full_name())) types.push_back({"." + e->full_name(), e->name(), "enum"});
  };
  for (const std::string& name : order_) {
    const gpb::FileDescriptor* file = pool_->FindFileByName(name);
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
  return types;
}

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
