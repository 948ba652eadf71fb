#pragma once
// The format language and byte codec behind the `struct` Lua module, without Lua.
//
// A format is a sequence of options (spaces are ignored):
//   <  >  =    little, big, native endianness for the items that follow (native at the start)
//   ![n]       maximum alignment n (a power of two; alone: the native maximum, 8); starts at 1
//   x          one padding byte
//   b B        signed / unsigned char          h H   short         l L   long
//   T          size_t                          i[n] I[n]  int of n bytes, 1..8 (default 4)
//   f d        float, double
//   s          zero-terminated string
//   c[n]       fixed-size string of n bytes (default 1); c0 takes its size from the data
// Numeric items are aligned to min(their size, maximum alignment); strings and padding never are.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace qz::lua::structfmt {

enum class Endian { Little, Big };

enum class ItemKind { Integer, Float, Double, Padding, ZString, Chars };

struct Item {
  ItemKind kind = ItemKind::Padding;
  char option = 'x';      // the format letter, for messages
  std::size_t size = 1;   // bytes; for Chars the count, where 0 means c0
  bool isSigned = false;  // Integer only
  std::size_t align = 1;  // boundary the item starts on, 1 = none
  Endian endian = Endian::Little;
};

enum class FormatError {
  None,
  InvalidOption,          // errorOption() is the letter
  IntegerSizeOutOfRange,  // errorValue() is the size asked for
  AlignmentNotPowerOf2,   // errorValue() is the alignment, errorOption() '!' or the item's letter
  NumberTooLarge,         // a count in the format exceeds kMaxFormatNumber
};

// Counts in a format (c sizes, alignments) stay below LuaJIT's string size limit.
inline constexpr std::uint64_t kMaxFormatNumber = 0x7fffff00;
inline constexpr std::size_t kMaxIntegerSize = 8;
inline constexpr std::size_t kNativeMaxAlign = 8;

// Walks a format item by item. The reader only views the format text, which must outlive it.
// - Next() applies endianness and alignment options on the way and returns false at the end of the
//   format or at the first error; after false, error() tells which (None = end reached).
// - The reader owns nothing and is trivially destructible, so a Lua error may unwind past it.
class FormatReader {
 public:
  explicit FormatReader(std::string_view format) : _format(format) {}

  bool Next(Item& item);

  FormatError error() const { return _error; }
  char errorOption() const { return _errorOption; }
  std::uint64_t errorValue() const { return _errorValue; }

 private:
  bool Fail(FormatError error, char option, std::uint64_t value);
  // Reads an optional decimal count; false when it exceeds kMaxFormatNumber.
  bool ReadNumber(std::uint64_t& value, bool& present);

  std::string_view _format;
  std::size_t _at = 0;
  Endian _endian = std::endian::native == std::endian::big ? Endian::Big : Endian::Little;
  std::size_t _maxAlign = 1;
  FormatError _error = FormatError::None;
  char _errorOption = 0;
  std::uint64_t _errorValue = 0;
};
static_assert(std::is_trivially_destructible_v<FormatReader>);

// Bytes of zero padding that bring `offset` to a multiple of `align` (a power of two).
constexpr std::uint64_t PaddingFor(std::uint64_t offset, std::uint64_t align) {
  return (align - (offset & (align - 1))) & (align - 1);
}

// Integers travel as doubles (LuaJIT's only number type).
// - EncodeInteger truncates `value` toward zero and writes its low `size` bytes in two's
//   complement. It returns false (writing nothing) for NaN, infinities and values that do not fit
//   in `size` bytes as either a signed or an unsigned number: [-2^(8n-1), 2^(8n)).
// - DecodeInteger reads `size` bytes. Values beyond 2^53 in magnitude are rounded toward zero to a
//   double, so the result never leaves the item's range and always encodes again.
bool EncodeInteger(double value, std::size_t size, Endian endian, unsigned char* out);
double DecodeInteger(const unsigned char* in, std::size_t size, bool isSigned, Endian endian);

void EncodeFloat(double value, Endian endian, unsigned char* out);   // 4 bytes; overflow gives inf
void EncodeDouble(double value, Endian endian, unsigned char* out);  // 8 bytes
double DecodeFloat(const unsigned char* in, Endian endian);
double DecodeDouble(const unsigned char* in, Endian endian);

}  // namespace qz::lua::structfmt
