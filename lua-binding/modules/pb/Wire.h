// Protocol-buffer wire primitives without Lua: varints, fixed-width values, tags, a bounds-checked
// reader, zig-zag, integer text and hex. Shared by the codec, pack/unpack, buffers and slices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz::lua::pb {

enum class WireType : std::uint8_t {
  Varint = 0,
  Fixed64 = 1,
  Bytes = 2,
  StartGroup = 3,
  EndGroup = 4,
  Fixed32 = 5
};

// Nesting bound for decoding (messages and groups) and for encoding (guards against cyclic tables).
constexpr int kMaxDepth = 100;
constexpr std::uint32_t kMaxFieldNumber = (1u << 29) - 1;

// Every malformed input or bad value is reported with this; the Lua boundary turns it into a Lua
// error after the C++ frames are gone.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --- Writing: append to a std::string. ---
void AppendVarint(std::string& out, std::uint64_t value);
void AppendFixed32(std::string& out, std::uint32_t value);
void AppendFixed64(std::string& out, std::uint64_t value);
void AppendTag(std::string& out, std::uint32_t number, WireType type);
void AppendBytes(std::string& out, std::string_view bytes);  // length-prefixed
std::size_t VarintSize(std::uint64_t value);
// Length prefixes of nested values are written after the body: reserve with BeginLength, write the
// body, then EndLength moves the body if the length needs more than one byte.
std::size_t BeginLength(std::string& out);
void EndLength(std::string& out, std::size_t mark);

constexpr std::uint32_t ZigZag32(std::int32_t v) {
  return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
constexpr std::uint64_t ZigZag64(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
constexpr std::int32_t UnZigZag32(std::uint32_t v) {
  return static_cast<std::int32_t>((v >> 1) ^ (0u - (v & 1u)));
}
constexpr std::int64_t UnZigZag64(std::uint64_t v) {
  return static_cast<std::int64_t>((v >> 1) ^ (0ull - (v & 1ull)));
}

// --- Reading. ---
// - A Reader is a view [begin, end) of bytes that the caller keeps alive; positions in messages are
//   1-based offsets from `origin` (the start of the whole input), so nested readers report where
//   the fault is in the bytes the script passed.
// - Every read past `end`, over-long varint or bad wire type throws Error.
class Reader {
 public:
  Reader(const char* data, std::size_t size);
  Reader(const unsigned char* origin, const unsigned char* begin, const unsigned char* end)
      : origin_(origin), p_(begin), end_(end) {}

  bool AtEnd() const { return p_ >= end_; }
  std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }
  std::size_t Position() const { return static_cast<std::size_t>(p_ - origin_) + 1; }  // 1-based
  const unsigned char* Cursor() const { return p_; }
  const unsigned char* Origin() const { return origin_; }

  std::uint64_t Varint();
  std::uint32_t Fixed32();
  std::uint64_t Fixed64();
  std::string_view Raw(std::size_t count);
  std::string_view Bytes();  // varint length, then that many bytes
  Reader Sub();              // the next length-delimited value as its own reader
  // Reads a tag; number 0, numbers above kMaxFieldNumber and wire types 6/7 throw.
  std::pair<std::uint32_t, WireType> Tag();
  // Skips one value of the given wire type; groups are skipped to their matching end tag, nested
  // at most kMaxDepth - depth deep.
  void Skip(WireType type, std::uint32_t number, int depth);

  [[noreturn]] void Fail(std::string_view what) const;

 private:
  const unsigned char* origin_;
  const unsigned char* p_;
  const unsigned char* end_;
};

const char* WireTypeName(WireType type);

// --- Integer text: "[#][+-](decimal | 0x hex)", the forms scripts use for 64-bit values. ---
struct ParsedInteger {
  bool negative = false;
  std::uint64_t magnitude = 0;
};
std::optional<ParsedInteger> ParseInteger(std::string_view text);
std::optional<std::int64_t> ToInt64(const ParsedInteger& v);
std::optional<std::uint64_t> ToUInt64(const ParsedInteger& v);

// A double as the nearest float; magnitudes beyond float's range become infinities (a plain cast
// of those is undefined behaviour).
float NarrowToFloat(double value);

// --- Hex and UTF-8. ---
std::string ToHex(std::string_view bytes);  // "0A 1B FF": upper case, one space between bytes
std::optional<std::string> FromHex(std::string_view text);  // hex digit pairs; whitespace ignored
bool IsValidUtf8(std::string_view text);                    // rejects overlongs and surrogates

}  // namespace qz::lua::pb
