#include "QZUtility/text/CompositeFormat.h"
// [1] digits and rounding   [2] standard numeric formats   [3] custom numeric formats
// [4] one value             [5] the composite parser
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <sstream>
#include <system_error>

namespace QZ::Framework {

namespace detail {
std::string StreamText(const void* object, StreamWriter write) {
  std::ostringstream os;
  write(os, object);
  return std::move(os).str();
}

std::string AddressText(const volatile void* address) {
  std::array<char, 2 + 16> text{'0', 'x'};
  const auto r = std::to_chars(text.data() + 2, text.data() + text.size(),
                               reinterpret_cast<std::uintptr_t>(address), 16);
  return std::string(text.data(), r.ptr);
}
}  // namespace detail

namespace {

constexpr int kMaxPrecision = 999;
constexpr int kMaxItemNumber = 1'000'000;  // index and alignment stay below this
constexpr int kDoublePrecision = 15;       // G switch-over and custom-format digits of a double
constexpr int kFloatPrecision = 7;         // the same for a float
constexpr int kNoPrecision = -1;

// ---------------------------------------------------------------------------------------------------
// [1] Digits and rounding
// ---------------------------------------------------------------------------------------------------

// Widest to_chars text we ask for: 309 integer digits, the point, kMaxPrecision decimals plus the
// two that P adds plus one more for the tie check, sign and slack.
constexpr std::size_t kDigitBufferSize = 309 + 1 + kMaxPrecision + 3 + 16;
using DigitBuffer = std::array<char, kDigitBufferSize>;

// A number as decimal digits: value = 0.d1d2d3... x 10^scale. The digits live in a caller's buffer,
// with no leading or trailing zeros; zero has none (and scale 0). Every layout works from this.
struct Digits {
  char* p = nullptr;
  int len = 0;
  int scale = 0;
  bool negative = false;

  char At(int i) const { return i >= 0 && i < len ? p[i] : '0'; }
};

void TrimTrailingZeros(Digits& d) {
  while (d.len > 0 && d.p[d.len - 1] == '0') --d.len;
  if (d.len == 0) {
    d.scale = 0;
    d.negative = false;  // nothing writes "-0"
  }
}

// Reads to_chars text ("123", "0.0125", "1.25e-02") in place.
Digits ParseChars(char* first, char* last, bool negative) {
  char* end = std::find(first, last, 'e');
  int exponent = 0;
  if (end != last) {
    const char* e = end + 1;
    if (*e == '+') ++e;
    std::from_chars(e, last, exponent);
  }
  char* w = first;
  int integerDigits = -1;
  for (char* r = first; r != end; ++r) {
    if (*r == '.') {
      integerDigits = static_cast<int>(w - first);
    } else {
      *w++ = *r;
    }
  }
  if (integerDigits < 0) integerDigits = static_cast<int>(w - first);
  Digits d{first, static_cast<int>(w - first), integerDigits + exponent, negative};
  while (d.len > 0 && *d.p == '0') {
    ++d.p;
    --d.len;
    --d.scale;
  }
  TrimTrailingZeros(d);
  return d;
}

// Keeps `keep` digits, rounding half away from zero (the digits are exact or already a tie).
void RoundAt(Digits& d, int keep) {
  if (keep >= d.len) return;
  if (keep < 0) {
    d.len = 0;
    TrimTrailingZeros(d);
    return;
  }
  const bool up = d.p[keep] >= '5';
  d.len = keep;
  if (!up) {
    TrimTrailingZeros(d);
    return;
  }
  int i = keep - 1;
  while (i >= 0 && d.p[i] == '9') --i;
  if (i < 0) {  // 9.99 -> 10: one digit more in front, the rest are zeros
    d.p[0] = '1';
    d.len = 1;
    ++d.scale;
  } else {
    ++d.p[i];
    d.len = i + 1;
  }
}

// True when x * 10^fraction lies exactly halfway between two integers: x * 10^q * 2 is odd.
// With x = m * 2^e (m odd) that needs e == -(q + 1) and, for q < 0, 5^-q dividing m.
// to_chars rounds such ties to even; the game texts round them away from zero.
bool IsTie(double x, int fraction) {
  if (x == 0 || !std::isfinite(x)) return false;
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;
  if (e != -(fraction + 1)) return false;
  if (fraction >= 0) return true;
  if (-fraction > 22) return false;  // 5^23 > 2^53 > m
  std::uint64_t five = 1;
  for (int i = 0; i < -fraction; ++i) five *= 5;
  return m % five == 0;
}

char* ToChars(DigitBuffer& buf, double x, std::chars_format format, int precision) {
  // The buffer is sized for every precision we accept, so this cannot fail.
  return std::to_chars(buf.data(), buf.data() + buf.size(), x, format, precision).ptr;
}

// The shape of a number before any rounding. Floats are held widened (exactly) to double.
struct Number {
  enum class Type : std::uint8_t { Integer, Float, Double };
  Type type = Type::Integer;
  bool negative = false;
  std::uint64_t magnitude = 0;  // integers
  double value = 0;             // floating point, absolute value

  bool IsFloating() const { return type != Type::Integer; }
  int DefaultPrecision() const { return type == Type::Float ? kFloatPrecision : kDoublePrecision; }
};

Digits IntegerDigits(const Number& n, DigitBuffer& buf) {
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), n.magnitude);
  return ParseChars(buf.data(), r.ptr, n.negative);
}

// n * 10^shift rounded to `fraction` decimals (fraction + shift >= 0).
Digits FixedDigits(const Number& n, int fraction, int shift, DigitBuffer& buf) {
  Digits d;
  if (!n.IsFloating()) {
    d = IntegerDigits(n, buf);
  } else {
    const int q = fraction + shift;
    const bool tie = IsTie(n.value, q);
    d = ParseChars(buf.data(), ToChars(buf, n.value, std::chars_format::fixed, q + (tie ? 1 : 0)),
                   n.negative);
    if (!tie) {
      if (d.len > 0) d.scale += shift;
      return d;
    }
  }
  if (d.len > 0) d.scale += shift;
  RoundAt(d, d.scale + fraction);
  return d;
}

// n rounded to `count` significant digits (count >= 1).
Digits SignificantDigits(const Number& n, int count, DigitBuffer& buf) {
  if (!n.IsFloating()) {
    Digits d = IntegerDigits(n, buf);
    RoundAt(d, count);
    return d;
  }
  Digits d = ParseChars(buf.data(), ToChars(buf, n.value, std::chars_format::scientific, count - 1),
                        n.negative);
  // If rounding carried ("9.96" -> "1.0e1") to_chars already went away from zero, so only the
  // uncarried position can hold a tie that it rounded to even.
  if (d.len > 0 && IsTie(n.value, count - d.scale)) {
    d = ParseChars(buf.data(), ToChars(buf, n.value, std::chars_format::scientific, count),
                   n.negative);
    RoundAt(d, count);
  }
  return d;
}

Digits ShortestDigits(const Number& n, DigitBuffer& buf) {
  if (!n.IsFloating()) return IntegerDigits(n, buf);
  char* first = buf.data();
  char* last = buf.data() + buf.size();
  const auto r =
      n.type == Number::Type::Float
          ? std::to_chars(first, last, static_cast<float>(n.value), std::chars_format::scientific)
          : std::to_chars(first, last, n.value, std::chars_format::scientific);
  return ParseChars(first, r.ptr, n.negative);
}

// ---------------------------------------------------------------------------------------------------
// [2] Standard numeric formats
// ---------------------------------------------------------------------------------------------------

void AppendExponent(std::string& out, int exponent, char letter, int minDigits) {
  out += letter;
  out += exponent < 0 ? '-' : '+';
  std::array<char, 12> text{};
  const auto r =
      std::to_chars(text.data(), text.data() + text.size(), exponent < 0 ? -exponent : exponent);
  const int digits = static_cast<int>(r.ptr - text.data());
  if (digits < minDigits) out.append(static_cast<std::size_t>(minDigits - digits), '0');
  out.append(text.data(), r.ptr);
}

// G layout: plain unless the point falls past maxDigits or more than 4 places below the first digit.
void AppendGeneral(std::string& out, const Digits& d, int maxDigits, char expLetter) {
  if (d.negative) out += '-';
  int point = d.scale;
  const bool scientific = point > maxDigits || point < -3;
  if (scientific) point = 1;
  int i = 0;
  if (point > 0) {
    for (; i < point; ++i) out += d.At(i);
  } else {
    out += '0';
  }
  if (d.len > i || point < 0) {
    out += '.';
    for (int z = point; z < 0; ++z) out += '0';
    out.append(d.p + i, d.p + d.len);
  }
  if (scientific) AppendExponent(out, d.scale - 1, expLetter, 2);
}

void AppendFixed(std::string& out, const Digits& d, int decimals, bool grouped) {
  if (d.negative) out += '-';
  if (d.scale > 0) {
    for (int i = 0; i < d.scale; ++i) {
      out += d.At(i);
      const int left = d.scale - 1 - i;
      if (grouped && left > 0 && left % 3 == 0) out += ',';
    }
  } else {
    out += '0';
  }
  if (decimals > 0) {
    out += '.';
    for (int k = 0; k < decimals; ++k) out += d.At(d.scale + k);
  }
}

void AppendScientific(std::string& out, const Digits& d, int decimals, char expLetter) {
  if (d.negative) out += '-';
  out += d.At(0);
  if (decimals > 0) {
    out += '.';
    for (int k = 1; k <= decimals; ++k) out += d.At(k);
  }
  AppendExponent(out, d.len > 0 ? d.scale - 1 : 0, expLetter, 3);
}

void AppendInteger(std::string& out, const Number& n) {
  std::array<char, 24> text{};
  const auto r = std::to_chars(text.data(), text.data() + text.size(), n.magnitude);
  if (n.negative) out += '-';
  out.append(text.data(), r.ptr);
}

// No format, G, R: integers plain, floating point shortest round-trip.
void AppendDefault(std::string& out, const Number& n, char expLetter) {
  if (!n.IsFloating()) {
    AppendInteger(out, n);
    return;
  }
  DigitBuffer buf;
  const Digits d = ShortestDigits(n, buf);
  // Values with more digits than the default precision stay plain as long as the point is within
  // them ("-60" must not become "-6E+01", nor 1234567890123456 "1.234567890123456E+15").
  AppendGeneral(out, d, std::max(d.len, n.DefaultPrecision()), expLetter);
}

const char* AppendStandard(std::string& out, const Number& n, char letter, int precision) {
  if (precision > kMaxPrecision) return "precision above 999";
  switch (letter) {
    case 'D':
    case 'd':
    case 'X':
    case 'x': {
      if (n.IsFloating()) return "D and X formats need an integer argument";
      std::array<char, 24> text{};
      const bool hex = letter == 'X' || letter == 'x';
      // Hex shows negatives as their 64-bit two's complement; decimal keeps the sign.
      const std::uint64_t bits = hex && n.negative ? ~n.magnitude + 1 : n.magnitude;
      const auto r = std::to_chars(text.data(), text.data() + text.size(), bits, hex ? 16 : 10);
      if (letter == 'X')
        std::transform(text.data(), r.ptr, text.data(),
                       [](char c) { return c >= 'a' ? char(c - 'a' + 'A') : c; });
      if (!hex && n.negative) out += '-';
      const int digits = static_cast<int>(r.ptr - text.data());
      if (precision > digits) out.append(static_cast<std::size_t>(precision - digits), '0');
      out.append(text.data(), r.ptr);
      return nullptr;
    }
    default: break;
  }
  DigitBuffer buf;
  switch (letter) {
    case 'F':
    case 'f':
    case 'N':
    case 'n': {
      const int decimals = precision == kNoPrecision ? 2 : precision;
      AppendFixed(out, FixedDigits(n, decimals, 0, buf), decimals, letter == 'N' || letter == 'n');
      return nullptr;
    }
    case 'P':
    case 'p': {
      const int decimals = precision == kNoPrecision ? 2 : precision;
      AppendFixed(out, FixedDigits(n, decimals, 2, buf), decimals, true);
      out += " %";
      return nullptr;
    }
    case 'E':
    case 'e': {
      const int decimals = precision == kNoPrecision ? 6 : precision;
      AppendScientific(out, SignificantDigits(n, decimals + 1, buf), decimals, letter);
      return nullptr;
    }
    case 'G':
    case 'g':
      if (precision > 0) {
        AppendGeneral(out, SignificantDigits(n, precision, buf), precision,
                      letter == 'G' ? 'E' : 'e');
        return nullptr;
      }
      AppendDefault(out, n, letter == 'G' ? 'E' : 'e');
      return nullptr;
    case 'R':
    case 'r': AppendDefault(out, n, letter == 'R' ? 'E' : 'e'); return nullptr;
    default:
      return "unknown standard numeric format (use D, E, F, G, N, P, R, X or a custom pattern)";
  }
}

// A letter followed by at most 9 digits is a standard format; anything else is a custom pattern.
bool ParseStandard(std::string_view format, char& letter, int& precision) {
  if (format.empty() || format.size() > 10) return false;
  const char c = format[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  precision = kNoPrecision;
  if (format.size() > 1) {
    const auto r = std::from_chars(format.data() + 1, format.data() + format.size(), precision);
    if (r.ec != std::errc{} || r.ptr != format.data() + format.size() || format[1] == '-' ||
        format[1] == '+') {
      return false;
    }
  }
  letter = c;
  return true;
}

// ---------------------------------------------------------------------------------------------------
// [3] Custom numeric formats
// ---------------------------------------------------------------------------------------------------

// Index just past the quoted literal or escape that starts at i (an unclosed quote runs to the end).
std::size_t SkipLiteral(std::string_view s, std::size_t i) {
  const char c = s[i++];
  if (c == '\\') return std::min(i + 1, s.size());
  while (i < s.size() && s[i] != c) ++i;
  return std::min(i + 1, s.size());
}

// What the placeholders of one section ask for.
struct CustomPattern {
  int digitCount = 0;       // 0 and # placeholders
  int decimalPos = -1;      // placeholders before the first '.'
  int firstZero = INT_MAX;  // placeholder index of the first '0'
  int lastZero = 0;         // one past the placeholder index of the last '0'
  int scaleAdjust = 0;      // +2 per '%', -3 per ',' right before the point
  bool grouped = false;
};

CustomPattern Analyze(std::string_view s) {
  CustomPattern pat;
  int commaPos = -1;
  int commaCount = 0;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    switch (c) {
      case '#': ++pat.digitCount; break;
      case '0':
        if (pat.firstZero == INT_MAX) pat.firstZero = pat.digitCount;
        ++pat.digitCount;
        pat.lastZero = pat.digitCount;
        break;
      case '.':
        if (pat.decimalPos < 0) pat.decimalPos = pat.digitCount;
        break;
      case ',':
        // A run of commas right before the point (or the end) scales; any other comma groups.
        if (pat.digitCount > 0 && pat.decimalPos < 0) {
          if (commaPos == pat.digitCount) {
            ++commaCount;
            break;
          }
          if (commaPos >= 0) pat.grouped = true;
          commaPos = pat.digitCount;
          commaCount = 1;
        }
        break;
      case '%': pat.scaleAdjust += 2; break;
      case '\'':
      case '"':
      case '\\': i = SkipLiteral(s, i); continue;
      default: break;
    }
    ++i;
  }
  if (pat.decimalPos < 0) pat.decimalPos = pat.digitCount;
  if (commaPos >= 0) {
    if (commaPos == pat.decimalPos) {
      pat.scaleAdjust -= 3 * commaCount;
    } else {
      pat.grouped = true;
    }
  }
  return pat;
}

// Up to three ';' sections: positive (and everything when alone); negative; zero.
struct Sections {
  std::array<std::string_view, 3> text{};
  int count = 0;

  // An absent or empty section falls back to the first.
  int Find(int wanted) const {
    return wanted < count && !text[static_cast<std::size_t>(wanted)].empty() ? wanted : 0;
  }
};

Sections SplitSections(std::string_view format) {
  Sections s;
  std::size_t start = 0;
  for (std::size_t i = 0; i < format.size() && s.count < 2;) {
    const char c = format[i];
    if (c == '\'' || c == '"' || c == '\\') {
      i = SkipLiteral(format, i);
      continue;
    }
    if (c == ';') {
      s.text[static_cast<std::size_t>(s.count++)] = format.substr(start, i - start);
      start = i + 1;
    }
    ++i;
  }
  // The last section ends at the next ';' if there is one (sections past the third are ignored).
  std::string_view rest = format.substr(start);
  for (std::size_t i = 0; i < rest.size();) {
    const char c = rest[i];
    if (c == '\'' || c == '"' || c == '\\') {
      i = SkipLiteral(rest, i);
      continue;
    }
    if (c == ';') {
      rest = rest.substr(0, i);
      break;
    }
    ++i;
  }
  s.text[static_cast<std::size_t>(s.count++)] = rest;
  return s;
}

void AppendCustom(std::string& out, const Number& n, std::string_view format) {
  DigitBuffer buf;
  // Floating values go through the type's default precision first, as the texts' origin does.
  Digits d =
      n.IsFloating() ? SignificantDigits(n, n.DefaultPrecision(), buf) : IntegerDigits(n, buf);
  const Sections sections = SplitSections(format);
  int section = sections.Find(d.len == 0 ? 2 : d.negative ? 1 : 0);
  CustomPattern pat;
  for (;;) {
    pat = Analyze(sections.text[static_cast<std::size_t>(section)]);
    if (d.len == 0) break;
    d.scale += pat.scaleAdjust;
    RoundAt(d, d.scale + pat.digitCount - pat.decimalPos);
    if (d.len > 0) break;
    // Rounded to zero: that is the zero section's job.
    const int zeroSection = sections.Find(2);
    if (zeroSection == section) break;
    section = zeroSection;
  }
  const std::string_view s = sections.text[static_cast<std::size_t>(section)];

  // Placeholders are walked with digPos counting integer positions down to 1 (units), then 0, -1...
  // for decimals. Digits beyond the integer placeholders all go out at the first placeholder.
  const int firstDigit = pat.firstZero < pat.decimalPos ? pat.decimalPos - pat.firstZero : 0;
  const int lastDigit = pat.lastZero > pat.decimalPos ? pat.decimalPos - pat.lastZero : 0;
  int digPos = std::max(d.scale, pat.decimalPos);
  int adjust = d.scale - pat.decimalPos;
  int next = 0;
  bool decimalWritten = false;
  // Only the first section gets a sign; the others spell out their own.
  if (d.negative && section == 0) out += '-';
  const auto emit = [&](char c) {
    out += c;
    if (pat.grouped && digPos > 1 && (digPos - 1) % 3 == 0) out += ',';
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (adjust > 0 && (c == '#' || c == '0' || c == '.')) {
      for (; adjust > 0; --adjust, --digPos) emit(next < d.len ? d.p[next++] : '0');
    }
    switch (c) {
      case '#':
      case '0': {
        char digit = 0;
        if (adjust < 0) {
          ++adjust;
          if (digPos <= firstDigit) digit = '0';
        } else if (next < d.len) {
          digit = d.p[next++];
        } else if (digPos > lastDigit) {
          digit = '0';
        }
        if (digit != 0) emit(digit);
        --digPos;
        break;
      }
      case '.':
        if (digPos == 0 && !decimalWritten &&
            (lastDigit < 0 || (pat.decimalPos < pat.digitCount && next < d.len))) {
          out += '.';
          decimalWritten = true;
        }
        break;
      case ',': break;
      case '\'':
      case '"': {
        const std::size_t end = SkipLiteral(s, i);
        const std::size_t close = end > i + 1 && s[end - 1] == c ? end - 1 : end;
        out.append(s.substr(i + 1, close - i - 1));
        i = end;
        continue;
      }
      case '\\':
        if (i + 1 < s.size()) out += s[i + 1];
        i += 2;
        continue;
      default: out += c; break;
    }
    ++i;
  }
}

// ---------------------------------------------------------------------------------------------------
// [4] One value
// ---------------------------------------------------------------------------------------------------

template <class T>
Number MakeNumber(T v) {
  Number n;
  if constexpr (std::is_same_v<T, std::int64_t>) {
    n.negative = v < 0;
    n.magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    n.magnitude = v;
  } else {
    n.type = std::is_same_v<T, float> ? Number::Type::Float : Number::Type::Double;
    n.negative = std::signbit(v);
    n.value = std::fabs(static_cast<double>(v));
  }
  return n;
}

const char* AppendNumber(std::string& out, const Number& n, std::string_view format) {
  if (n.IsFloating() && !std::isfinite(n.value)) {
    out += std::isnan(n.value) ? "NaN" : n.negative ? "-Infinity" : "Infinity";
    return nullptr;
  }
  if (format.empty()) {
    AppendDefault(out, n, 'E');
    return nullptr;
  }
  char letter = 0;
  int precision = kNoPrecision;
  if (ParseStandard(format, letter, precision)) return AppendStandard(out, n, letter, precision);
  AppendCustom(out, n, format);
  return nullptr;
}

// Returns the reason when the format does not apply to the value, nullptr on success.
const char* AppendValue(std::string& out, const FormatArg& arg, std::string_view format) {
  return std::visit(
      [&](const auto& v) -> const char* {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, bool>) {
          out += v ? "True" : "False";
          return nullptr;
        } else if constexpr (std::is_same_v<T, char>) {
          out += v;
          return nullptr;
        } else if constexpr (std::is_same_v<T, std::string>) {
          out += v;
          return nullptr;
        } else {
          return AppendNumber(out, MakeNumber(v), format);
        }
      },
      arg.value());
}

std::size_t CountCodePoints(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// ---------------------------------------------------------------------------------------------------
// [5] The composite parser
// ---------------------------------------------------------------------------------------------------

[[noreturn]] void Fail(std::string_view format, std::size_t position, std::string_view reason) {
  std::string message = "Invalid composite format at position ";
  message += std::to_string(position);
  message += ": ";
  message += reason;
  message += " in \"";
  message += format;
  message += '"';
  throw FormatException(message);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits at p (at least one is there); fails once the number reaches kMaxItemNumber.
int ReadItemNumber(std::string_view format, std::size_t& p, std::string_view what) {
  const std::size_t start = p;
  int value = 0;
  while (p < format.size() && IsDigit(format[p])) {
    value = value * 10 + (format[p] - '0');
    if (value >= kMaxItemNumber) Fail(format, start, std::string(what) + " must be below 1000000");
    ++p;
  }
  return value;
}

void SkipSpaces(std::string_view format, std::size_t& p) {
  while (p < format.size() && format[p] == ' ') ++p;
}

}  // namespace

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 8 * args.size());
  const std::size_t n = format.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t brace = format.find_first_of("{}", i);
    if (brace == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, brace - i));
    const bool doubled = brace + 1 < n && format[brace + 1] == format[brace];
    if (doubled) {
      out += format[brace];
      i = brace + 2;
      continue;
    }
    if (format[brace] == '}')
      Fail(format, brace, "'}' without a matching '{' (write \"}}\" for a literal brace)");

    constexpr std::string_view kUnclosed = "'{' is not closed (write \"{{\" for a literal brace)";
    std::size_t p = brace + 1;
    if (p >= n) Fail(format, brace, kUnclosed);
    if (!IsDigit(format[p])) Fail(format, p, "expected an argument index after '{'");
    const int index = ReadItemNumber(format, p, "an argument index");
    SkipSpaces(format, p);
    int width = 0;
    if (p < n && format[p] == ',') {
      ++p;
      SkipSpaces(format, p);
      const bool left = p < n && format[p] == '-';
      if (left) ++p;
      if (p >= n || !IsDigit(format[p])) Fail(format, p, "expected the alignment width after ','");
      width = ReadItemNumber(format, p, "an alignment");
      if (left) width = -width;
      SkipSpaces(format, p);
    }
    std::string_view valueFormat;
    const std::size_t valueFormatPos = p + 1;
    if (p < n && format[p] == ':') {
      const std::size_t close = format.find_first_of("{}", valueFormatPos);
      if (close != std::string_view::npos && format[close] == '{') {
        Fail(format, close, "'{' inside the format string of an item");
      }
      p = close == std::string_view::npos ? n : close;
      valueFormat = format.substr(valueFormatPos, p - valueFormatPos);
    }
    if (p >= n) Fail(format, brace, kUnclosed);
    if (format[p] != '}')
      Fail(format, p, std::string("unexpected '") + format[p] + "' in a format item");
    if (static_cast<std::size_t>(index) >= args.size()) {
      Fail(format, brace,
           "argument index " + std::to_string(index) + " is out of range (" +
               std::to_string(args.size()) + " argument(s))");
    }

    const std::size_t start = out.size();
    if (const char* error = AppendValue(out, args[static_cast<std::size_t>(index)], valueFormat)) {
      Fail(format, valueFormatPos, std::string(error) + " (\"" + std::string(valueFormat) + "\")");
    }
    if (width != 0) {
      const std::size_t length = CountCodePoints(std::string_view(out).substr(start));
      const auto target = static_cast<std::size_t>(width < 0 ? -width : width);
      if (length < target) {
        if (width > 0) {
          out.insert(start, target - length, ' ');
        } else {
          out.append(target - length, ' ');
        }
      }
    }
    i = p + 1;
  }
  return out;
}

std::string ToText(const FormatArg& arg) {
  std::string out;
  AppendValue(out, arg, {});  // no value format, nothing to reject
  return out;
}

}  // namespace QZ::Framework
