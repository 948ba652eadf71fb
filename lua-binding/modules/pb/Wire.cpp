/*
 * Encodes and decodes the protobuf wire format over byte strings, with helpers for integer text,
 * hex dumps and UTF-8 checks. The writers append to the caller's string; a nested value whose size
 * is not yet known is written between BeginLength and EndLength. Reader moves one cursor over a
 * buffer it does not copy, checking what remains before it advances. After Tag, the caller must
 * consume the payload that the wire type announces, or hand type and number to Skip. Malformed
 * wire data throws Error with a position, while the text parsers return an empty optional.
 */
#include "lua-binding/modules/pb/Wire.h"

#include <array>
#include <cstring>
#include <limits>

namespace qz::lua::pb {

// Seven bits per byte, lowest group first, with the high bit set on all but the last byte: 300
// becomes AC 02. Ten bytes are enough for 64 bits.
void AppendVarint(std::string& out, std::uint64_t value) {
  std::array<char, 10> bytes{};
  std::size_t n = 0;
  while (value >= 0x80) {
    bytes[n++] = static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  bytes[n++] = static_cast<char>(value);
  out.append(bytes.data(), n);
}

// Shifting out the low byte first gives little-endian output whatever the host's byte order.
void AppendFixed32(std::string& out, std::uint32_t value) {
  std::array<char, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  out.append(bytes.data(), bytes.size());
}

void AppendFixed64(std::string& out, std::uint64_t value) {
  std::array<char, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  out.append(bytes.data(), bytes.size());
}

// The number is widened before the shift so that its top three bits are not lost. Its range is not
// checked here; Reader::Tag does that on the way in.
void AppendTag(std::string& out, std::uint32_t number, WireType type) {
  AppendVarint(out, (static_cast<std::uint64_t>(number) << 3) | static_cast<std::uint32_t>(type));
}

void AppendBytes(std::string& out, std::string_view bytes) {
  AppendVarint(out, bytes.size());
  out.append(bytes);
}

std::size_t VarintSize(std::uint64_t value) {
  std::size_t n = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++n;
  }
  return n;
}

// Reserves one byte for the length and returns the offset just after it, where the payload starts.
// An offset, unlike a pointer, survives reallocation as the string grows.
std::size_t BeginLength(std::string& out) {
  out.push_back('\0');
  return out.size();
}

// Everything appended since `mark` is the payload. Up to 127 bytes, the reserved byte holds the
// length and nothing moves; 300 bytes need a two-byte length, so the payload shifts up by one and
// AC 02 goes in at mark - 1. Nested lengths must be closed innermost first, because such a shift
// also lengthens the enclosing payload.
void EndLength(std::string& out, std::size_t mark) {
  const std::size_t length = out.size() - mark;
  const std::size_t extra = VarintSize(length) - 1;
  if (extra > 0) {
    out.resize(out.size() + extra);
    // The ranges overlap, so this has to be memmove; the resize must come first to make room.
    std::memmove(out.data() + mark + extra, out.data() + mark, length);
  }
  std::size_t at = mark - 1;
  std::uint64_t value = length;
  while (value >= 0x80) {
    out[at++] = static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out[at] = static_cast<char>(value);
}

Reader::Reader(const char* data, std::size_t size)
    : origin_(reinterpret_cast<const unsigned char*>(data)), p_(origin_), end_(origin_ + size) {}

void Reader::Fail(std::string_view what) const {
  throw Error(std::string(what) + " at position " + std::to_string(Position()));
}

std::uint64_t Reader::Varint() {
  // Fast path for the common one-byte case.
  if (p_ < end_ && *p_ < 0x80) return *p_++;
  // Errors report where the varint starts.
  const unsigned char* p = p_;
  // Work on the copy `p` and store it back only on success, so p_ still marks the start when Fail
  // reads the position.
  std::uint64_t value = 0;
  for (int shift = 0; shift < 70; shift += 7) {
    if (p >= end_) Fail("truncated varint");
    const unsigned char byte = *p++;
    // The tenth byte may only carry the top bit of a 64-bit value.
    if (shift == 63 && byte > 1) Fail("varint overflows 64 bits");
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) {
      p_ = p;
      return value;
    }
  }
  Fail("varint longer than 10 bytes");
}

std::uint32_t Reader::Fixed32() {
  if (Remaining() < 4) Fail("truncated 32-bit value");
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(p_[i]) << (8 * i);
  p_ += 4;
  return value;
}

std::uint64_t Reader::Fixed64() {
  if (Remaining() < 8) Fail("truncated 64-bit value");
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(p_[i]) << (8 * i);
  p_ += 8;
  return value;
}

// The view points into the reader's buffer and is valid only as long as that buffer is.
std::string_view Reader::Raw(std::size_t count) {
  if (Remaining() < count) Fail("truncated data");
  std::string_view bytes(reinterpret_cast<const char*>(p_), count);
  p_ += count;
  return bytes;
}

// The length is compared as a 64-bit value before it is narrowed to size_t, so a huge one cannot
// wrap into a small valid count.
std::string_view Reader::Bytes() {
  const std::size_t at = Position();
  const std::uint64_t length = Varint();
  if (length > Remaining()) {
    throw Error("length " + std::to_string(length) + " at position " + std::to_string(at) +
                " runs past the end of the data (" + std::to_string(Remaining()) + " bytes left)");
  }
  return Raw(static_cast<std::size_t>(length));
}

// Moves this reader past the payload and returns one limited to it. Handing on origin_ keeps error
// positions relative to the whole input rather than to the nested payload.
Reader Reader::Sub() {
  const std::string_view bytes = Bytes();
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  return Reader(origin_, begin, begin + bytes.size());
}

// Both parts are checked before the casts, so callers get a known wire type and a number from 1 to
// kMaxFieldNumber. The byte 0x12, for example, splits into number 2 and type 2.
std::pair<std::uint32_t, WireType> Reader::Tag() {
  const std::size_t at = Position();
  const std::uint64_t tag = Varint();
  const std::uint64_t number = tag >> 3;
  const auto type = static_cast<std::uint32_t>(tag & 7);
  if (type > static_cast<std::uint32_t>(WireType::Fixed32)) {
    throw Error("invalid wire type " + std::to_string(type) + " at position " + std::to_string(at));
  }
  if (number == 0 || number > kMaxFieldNumber) {
    throw Error("invalid field number " + std::to_string(number) + " at position " +
                std::to_string(at));
  }
  return {static_cast<std::uint32_t>(number), static_cast<WireType>(type)};
}

// `number` matters only for groups, whose end tag must repeat it. `depth` bounds the recursion, so
// deeply nested input throws instead of exhausting the stack.
void Reader::Skip(WireType type, std::uint32_t number, int depth) {
  switch (type) {
    case WireType::Varint: Varint(); return;
    case WireType::Fixed64: Raw(8); return;
    case WireType::Fixed32: Raw(4); return;
    case WireType::Bytes: Bytes(); return;
    case WireType::EndGroup: Fail("unexpected end-group tag");
    case WireType::StartGroup: {
      if (depth >= kMaxDepth) Fail("groups nested deeper than " + std::to_string(kMaxDepth));
      for (;;) {
        if (AtEnd()) Fail("missing end-group tag for field " + std::to_string(number));
        const auto [inner, innerType] = Tag();
        if (innerType == WireType::EndGroup) {
          if (inner != number) Fail("mismatched end-group tag");
          return;
        }
        // An inner group consumes its own end tag in this call, so an end tag seen by the loop
        // above must belong to the current group.
        Skip(innerType, inner, depth + 1);
      }
    }
  }
  Fail("invalid wire type");
}

const char* WireTypeName(WireType type) {
  switch (type) {
    case WireType::Varint: return "varint";
    case WireType::Fixed64: return "64-bit";
    case WireType::Bytes: return "length-delimited";
    case WireType::StartGroup: return "start-group";
    case WireType::EndGroup: return "end-group";
    case WireType::Fixed32: return "32-bit";
  }
  return "invalid";
}

// Accepts an optional '#', then a sign, then decimal or 0x digits: "#-0x1F" gives negative with
// magnitude 31. Keeping the sign apart lets one result cover both the int64 and uint64 ranges;
// ToInt64 and ToUInt64 narrow it.
std::optional<ParsedInteger> ParseInteger(std::string_view text) {
  ParsedInteger result;
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    result.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Tests for overflow before multiplying. With value 1844674407370955161 in base 10, a next
    // digit of 5 reaches exactly UINT64_MAX and passes, while 6 is refused.
    if (value > (UINT64_MAX - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  result.magnitude = value;
  return result;
}

// A magnitude of 2^63 fits only when negative. Negating in unsigned arithmetic avoids the signed
// overflow that this minimum would cause.
std::optional<std::int64_t> ToInt64(const ParsedInteger& v) {
  constexpr std::uint64_t kMinMagnitude = 1ull << 63;
  if (v.negative) {
    if (v.magnitude > kMinMagnitude) return std::nullopt;
    return static_cast<std::int64_t>(0ull - v.magnitude);
  }
  if (v.magnitude >= kMinMagnitude) return std::nullopt;
  return static_cast<std::int64_t>(v.magnitude);
}

// "-0" is accepted as zero; other negative values have no unsigned form.
std::optional<std::uint64_t> ToUInt64(const ParsedInteger& v) {
  if (v.negative && v.magnitude != 0) return std::nullopt;
  return v.magnitude;
}

// Casting a double beyond float's range is undefined behaviour, so such values become infinities
// first. NaN fails both comparisons and passes through the cast as NaN.
float NarrowToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

std::string ToHex(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.push_back(' ');
    // Without the unsigned cast, bytes from 0x80 up could be negative and index outside kDigits.
    const auto b = static_cast<unsigned char>(bytes[i]);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// `pending` holds the first digit of a pair, or -1 between pairs. Whitespace is skipped even
// inside a pair, so "0 8" reads as one byte; an odd digit count fails, and empty text gives an
// empty string.
std::optional<std::string> FromHex(std::string_view text) {
  std::string out;
  int pending = -1;
  for (const char c : text) {
    int digit = 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    if (pending < 0) {
      pending = digit;
    } else {
      out.push_back(static_cast<char>((pending << 4) | digit));
      pending = -1;
    }
  }
  if (pending >= 0) return std::nullopt;
  return out;
}

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t min = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2, code = c & 0x1Fu, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, code = c & 0x0Fu, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, code = c & 0x07u, min = 0x10000;
    } else {
      return false;
    }
    // Must precede the loop, which reads the continuation bytes without a bounds check.
    if (static_cast<std::size_t>(end - p) < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3Fu);
    }
    // `min` catches overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates (ED A0 80 is
    // D800) and codes past 10FFFF (F4 90 80 80) are refused too.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

}  // namespace qz::lua::pb
