/*
 * Splits a format text into items and converts numbers to and from their bytes. The two halves
 * meet only in the caller: each successful Next() yields an item whose size, sign and byte order
 * the caller hands on to the matching Encode or Decode function. Byte order and maximum alignment
 * are reader state, so an option affects the items after it and none before. The codec keeps no
 * state and checks no buffer lengths; the caller must supply at least `size` bytes.
 */
#include "lua-binding/modules/struct/StructFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qz::lua::structfmt {

namespace {

constexpr int kMantissaBits = 53;

Endian NativeEndian() {
  return std::endian::native == std::endian::big ? Endian::Big : Endian::Little;
}

// Byte i of the value, counted from the least significant, goes to index i or its mirror. Bytes
// above `size` are dropped, which is what cuts a sign-extended negative to its item: -1 in 2 bytes
// writes FF FF.
void WriteBytes(std::uint64_t value, std::size_t size, Endian endian, unsigned char* out) {
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(value >> (8 * i));
    out[endian == Endian::Little ? i : size - 1 - i] = byte;
  }
}

std::uint64_t ReadBytes(const unsigned char* in, std::size_t size, Endian endian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char byte = in[endian == Endian::Little ? i : size - 1 - i];
    value |= std::uint64_t{byte} << (8 * i);
  }
  return value;
}

// Drops the bits a double cannot hold instead of rounding to nearest, which could step past the
// top of the item's range (0xFFFFFFFFFFFFFFFF would become 2^64 and no longer pack as I8).
double TowardZero(std::uint64_t magnitude) {
  const int width = std::bit_width(magnitude);
  // A 64-bit width clears the low 11 bits, so 0xFFFFFFFFFFFFFFFF becomes 2^64 - 2048 and the cast
  // below is exact.
  if (width > kMantissaBits) magnitude &= ~((std::uint64_t{1} << (width - kMantissaBits)) - 1);
  return static_cast<double>(magnitude);
}

}  // namespace

bool FormatReader::Fail(FormatError error, char option, std::uint64_t value) {
  _error = error;
  _errorOption = option;
  _errorValue = value;
  _at = _format.size();  // later calls keep returning false
  return false;
}

bool FormatReader::ReadNumber(std::uint64_t& value, bool& present) {
  value = 0;
  present = false;
  while (_at < _format.size() && _format[_at] >= '0' && _format[_at] <= '9') {
    // The limit is tested after every digit, so the multiplication starts from at most
    // kMaxFormatNumber and cannot wrap, however long the digit run.
    value = value * 10 + static_cast<std::uint64_t>(_format[_at++] - '0');
    present = true;
    if (value > kMaxFormatNumber) return false;
  }
  return true;
}

// Modifiers loop on with `continue`, strings and padding return at once with alignment 1, and
// numeric options break out to the shared sign and alignment steps below the switch.
bool FormatReader::Next(Item& item) {
  while (_at < _format.size()) {
    const char option = _format[_at++];
    std::uint64_t number = 0;
    bool present = false;
    // Resets what an earlier item left behind; `x` relies on these defaults for its size of 1.
    item = Item{};
    item.option = option;
    item.endian = _endian;
    switch (option) {
      case ' ': continue;
      case '<': _endian = Endian::Little; continue;
      case '>': _endian = Endian::Big; continue;
      case '=': _endian = NativeEndian(); continue;
      case '!':
        if (!ReadNumber(number, present)) return Fail(FormatError::NumberTooLarge, option, number);
        if (!present) number = kNativeMaxAlign;
        // Zero has no bit set, so "!0" is refused here too.
        if (!std::has_single_bit(number))
          return Fail(FormatError::AlignmentNotPowerOf2, option, number);
        _maxAlign = static_cast<std::size_t>(number);
        continue;
      case 'x': item.kind = ItemKind::Padding; return true;
      case 's':
        item.kind = ItemKind::ZString;
        item.size = 0;
        return true;
      case 'c':
        if (!ReadNumber(number, present)) return Fail(FormatError::NumberTooLarge, option, number);
        item.kind = ItemKind::Chars;
        // A bare `c` means one byte, while an explicit `c0` keeps 0 as its marker for a size taken
        // from the data.
        item.size = present ? static_cast<std::size_t>(number) : 1;
        return true;
      case 'f':
        item.kind = ItemKind::Float;
        item.size = sizeof(float);
        break;
      case 'd':
        item.kind = ItemKind::Double;
        item.size = sizeof(double);
        break;
      case 'b':
      case 'B': item.size = sizeof(char); break;
      case 'h':
      case 'H': item.size = sizeof(short); break;
      case 'l':
      // Follows the platform's `long`: 4 bytes on 64-bit Windows, 8 on 64-bit Linux, so the same
      // format can differ in layout.
      case 'L': item.size = sizeof(long); break;
      case 'T': item.size = sizeof(std::size_t); break;
      case 'i':
      case 'I':
        if (!ReadNumber(number, present)) return Fail(FormatError::NumberTooLarge, option, number);
        if (!present) number = sizeof(int);
        if (number < 1 || number > kMaxIntegerSize)
          return Fail(FormatError::IntegerSizeOutOfRange, option, number);
        item.size = static_cast<std::size_t>(number);
        break;
      default: return Fail(FormatError::InvalidOption, option, 0);
    }
    // Only numbers get here; the lower-case integer letters are the signed ones.
    if (option != 'f' && option != 'd') {
      item.kind = ItemKind::Integer;
      item.isSigned = option >= 'a' && option <= 'z';
    }
    // An odd size matters only once the maximum alignment exceeds it: `i3` gets 1 by default and 2
    // after "!2", but 3 after "!4", which fails below.
    item.align = std::min(item.size, _maxAlign);
    if (!std::has_single_bit(item.align))
      return Fail(FormatError::AlignmentNotPowerOf2, option, item.align);
    return true;
  }
  return false;
}

bool EncodeInteger(double value, std::size_t size, Endian endian, unsigned char* out) {
  if (!std::isfinite(value)) return false;
  const double whole = std::trunc(value);
  const int bits = static_cast<int>(size * 8);
  // For one byte the accepted range is -128 to 255. Truncation comes first, so 255.9 passes as 255
  // and 256 fails.
  if (whole < -std::ldexp(1.0, bits - 1) || whole >= std::ldexp(1.0, bits)) return false;
  // Both casts are in range now: negatives are at least -2^63, the rest below 2^64.
  const std::uint64_t bitsOut = whole < 0
                                    ? static_cast<std::uint64_t>(static_cast<std::int64_t>(whole))
                                    : static_cast<std::uint64_t>(whole);
  WriteBytes(bitsOut, size, endian, out);
  return true;
}

double DecodeInteger(const unsigned char* in, std::size_t size, bool isSigned, Endian endian) {
  std::uint64_t value = ReadBytes(in, size, endian);
  const unsigned topBit = static_cast<unsigned>(size * 8 - 1);
  if (!isSigned || ((value >> topBit) & 1) == 0) return TowardZero(value);
  // A full 8-byte value needs no extension, and shifting by 64 would be undefined.
  if (size < kMaxIntegerSize) value |= ~std::uint64_t{0} << (size * 8);  // sign-extend
  // For the single byte 0x80, extension gives 0xFFFFFFFFFFFFFF80, whose negation is 128, so the
  // result is -128.
  return -TowardZero(~value + 1);  // magnitude of a negative value; -2^63 stays exact
}

void EncodeFloat(double value, Endian endian, unsigned char* out) {
  WriteBytes(std::bit_cast<std::uint32_t>(static_cast<float>(value)), sizeof(float), endian, out);
}

void EncodeDouble(double value, Endian endian, unsigned char* out) {
  WriteBytes(std::bit_cast<std::uint64_t>(value), sizeof(double), endian, out);
}

double DecodeFloat(const unsigned char* in, Endian endian) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(ReadBytes(in, sizeof(float), endian)));
}

double DecodeDouble(const unsigned char* in, Endian endian) {
  return std::bit_cast<double>(ReadBytes(in, sizeof(double), endian));
}

}  // namespace qz::lua::structfmt
