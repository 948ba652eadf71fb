// The schema set of one Lua state: the loaded FileDescriptorProtos, built into a libprotobuf
// DescriptorPool, plus per-message tables that the codec walks (fields by number and name, wire
// types, presence). No Lua here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include "lua-binding/modules/pb/Wire.h"

namespace qz::lua::pb {

namespace gpb = google::protobuf;

enum class EnumMode : std::uint8_t { Name, Value };
// Number: exact values as numbers, larger ones as "#<decimal>"; String: every value as decimal text;
// HexString: exact values as numbers, larger ones as "#0x<hex>" ("#-0x<hex>" when negative).
enum class Int64Mode : std::uint8_t { Number, String, HexString };
// Auto: proto3 messages get the defaults of absent scalar fields, proto2 messages do not.
enum class DefaultsMode : std::uint8_t { Auto, Use, None, Metatable };

struct Options {
  EnumMode enums = EnumMode::Name;
  Int64Mode int64 = Int64Mode::Number;
  DefaultsMode defaults = DefaultsMode::Auto;
  bool hooks = false;
  bool encodeDefaults = false;        // write proto3 implicit-presence fields that hold zero values
  bool decodeDefaultArray = false;    // absent repeated and map fields read as empty tables
  bool decodeDefaultMessage = false;  // absent message fields read as messages of defaults
  bool encodeHooks = false;
};

// The name lua-protobuf gives a number of an enum: with aliases, the last name declared for it.
const gpb::EnumValueDescriptor* EnumValueByNumber(const gpb::EnumDescriptor* type, int number);

struct MessageInfo;

struct FieldInfo {
  const gpb::FieldDescriptor* desc = nullptr;
  std::string name;
  std::uint32_t number = 0;
  gpb::FieldDescriptor::Type type = gpb::FieldDescriptor::TYPE_INT32;
  WireType wire = WireType::Varint;  // of one element; packed fields also accept Bytes
  bool repeated = false;
  bool packed = false;    // written packed
  bool packable = false;  // scalar numeric: a packed run is accepted on decode
  bool map = false;
  bool presence = false;  // explicit presence: written whenever set, never defaulted
  bool utf8 = false;      // proto3 string: validated both ways
  bool extension = false;
  int oneof = -1;  // index into MessageInfo::oneofs (real oneofs only)
  const gpb::EnumDescriptor* enumType = nullptr;
  const gpb::Descriptor* messageType = nullptr;  // messages, groups and map entries
};

struct OneofInfo {
  std::string name;
  std::vector<std::size_t> members;  // indices into MessageInfo::fields
};

struct MessageInfo {
  const gpb::Descriptor* desc = nullptr;
  std::string name;                   // full name with a leading dot, as scripts see it
  std::vector<FieldInfo> fields;      // by number; extensions of the type included
  std::vector<std::size_t> declared;  // indices into fields: declaration order, extensions last
  std::vector<OneofInfo> oneofs;
  bool proto3 = false;
  bool mapEntry = false;
  bool hasHook = false;
  bool hasEncodeHook = false;
  bool hasUserDefaults = false;

  const FieldInfo* Find(std::uint32_t number) const;
  const FieldInfo* Find(std::string_view name) const;

 private:
  friend class Schema;
  std::vector<std::int32_t> byNumber_;  // dense index when field numbers are small
  std::unordered_map<std::string_view, std::size_t> byName_;
};

// - Load accumulates, the way scripts written for lua-protobuf expect:
//   - a file replaces a loaded file of the same name; unnamed files (no name, or protoc.lua's
//     "<input>") are all kept, each under a name of its own;
//   - a type defined again replaces the older definition (the latest load wins);
//   - imports are not needed in load order: each file depends on the files that define the types
//     it uses (its declared imports are ignored), and a type that is not loaded yet stays a
//     placeholder until a later load brings it; using it meanwhile throws an Error naming it.
//   The whole pool is rebuilt from the loaded files and swapped in only when every file builds, so
//   a failed load changes nothing.
// - MessageInfo pointers stay valid until the next successful Load or Clear; callers must not
//   change the schema while a codec walk holds them (the Lua layer refuses it inside hooks).
// - Type names may be given with or without the leading dot.
class Schema {
 public:
  struct LoadResult {
    bool ok = false;
    std::size_t position = 0;  // 1-based; one past the end on success
    std::string message;
  };

  Schema();
  ~Schema();

  LoadResult Load(std::string_view serializedSet);
  void Clear();
  // Hides one type from lookups (pb.clear(type)); loading its file again shows it again.
  void Hide(std::string_view name);
  // Removes one field (or extension of the type) by name or number and rebuilds; false when there
  // is no such type or field (nothing changes then).
  bool RemoveField(std::string_view type, std::string_view fieldName, std::int64_t number);

  const MessageInfo* FindMessage(std::string_view name);
  const gpb::EnumDescriptor* FindEnum(std::string_view name) const;
  const MessageInfo& Info(const gpb::Descriptor* desc);

  // Every visible message and enum type, files in load order, nested types after their parent.
  struct TypeEntry {
    std::string name;  // with a leading dot
    std::string basename;
    const char* kind;  // "message", "enum" or "map"
  };
  // Kept until the schema or the hidden types change.
  const std::vector<TypeEntry>& Types();

  void SetHooked(const std::string& fullName, bool hooked);
  void SetEncodeHooked(const std::string& fullName, bool hooked);
  bool EnumHooked(const gpb::EnumDescriptor* type) const {
    return hooked_.count(type->full_name()) > 0;
  }
  bool EnumEncodeHooked(const gpb::EnumDescriptor* type) const {
    return encodeHooked_.count(type->full_name()) > 0;
  }
  // The index of a type in Types() (pb.types' iteration), or -1.
  int TypeIndex(std::string_view name);
  void SetUserDefaults(const std::string& fullName, bool set);
  std::uint64_t Generation() const { return generation_; }  // changes on every schema swap

 private:
  struct File {
    std::string name;
    gpb::FileDescriptorProto proto;  // as loaded (named as `name`)
    std::size_t position = 0;        // of the load that brought it: where its failures are reported
  };
  struct Built {
    std::unique_ptr<gpb::DescriptorPool> pool;
    std::vector<File> files;  // those kept: a file left with nothing of its own is dropped
  };

  const gpb::Descriptor* Lookup(std::string_view name) const;
  bool Hidden(const std::string& fullName) const { return hidden_.count(fullName) > 0; }
  // Builds a pool from `files` (load order); on failure fills `failure` and returns false.
  static bool Build(std::vector<File> files, Built& built, LoadResult& failure);
  void Adopt(Built built);

  std::vector<File> files_;  // load order
  std::uint64_t unnamed_ = 0;
  std::vector<TypeEntry> types_;
  std::unordered_map<std::string, std::size_t> typeIndex_;
  bool typesValid_ = false;
  std::unique_ptr<gpb::DescriptorPool> pool_;
  std::unordered_map<const gpb::Descriptor*, std::unique_ptr<MessageInfo>> infos_;
  std::unordered_set<std::string> hidden_;
  std::unordered_set<std::string> hooked_;
  std::unordered_set<std::string> encodeHooked_;
  std::unordered_set<std::string> userDefaults_;
  std::uint64_t generation_ = 0;
};

}  // namespace qz::lua::pb
