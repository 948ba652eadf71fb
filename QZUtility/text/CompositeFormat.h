#pragma once
// Composite formatting, written the way the framework's messages and the game scripts' texts are:
// "Hit {0} for {1,6:F1} damage ({2:P0})". Shared by the logging facade and the string extensions.
//
// Placeholders: {index[,alignment][:formatString]}
// - index: argument number, 0-based; the same index may appear any number of times, in any order.
// - alignment: signed width in characters (UTF-8 code points); positive pads on the left
//   (right-aligns), negative pads on the right. Text longer than the width is never cut.
// - formatString: runs to the next '}'; a '{' inside it is an error. Ignored for null, bool, char,
//   string and object arguments.
// - "{{" writes '{' and "}}" writes '}'; any other single brace is an error.
// - Spaces are allowed after the index and around the alignment, not before the index.
//
// Numbers (culture is invariant: '.' decimal point, ',' group separator):
// - No format string, "G", "R": integers in plain decimal; floating point as the shortest text that
//   reads back to the same value (a float's own shortest, not its double's: 0.1f writes "0.1").
//   Scientific ("1E+15", "1.5E-06") when the decimal exponent is >= max(significant digits,
//   default precision) or below -4; default precision is 15 for double, 7 for float.
//   NaN, Infinity, -Infinity whatever the format.
// - Standard formats, letter plus optional precision (0..999): D (integers only, minimum digits),
//   X/x (integers only, hex digits, negatives in 64-bit two's complement), F (fixed, default 2),
//   N (F with groups), E/e (default 6 decimals, exponent of 3+ digits), G/g (precision significant
//   digits), P (times 100, grouped, default 2, " %"). Lower-case e/g/x write lower-case letters.
//   Other letters (C currency among them) throw.
// - Rounding of F, N, E, G, P is half away from zero on the exact binary value: 2.5 "F0" -> "3",
//   0.125 "F2" -> "0.13", but 1.005 "F2" -> "1.00" because that double is 1.00499999999999989...
// - Anything else is a custom format: 0 # . , % with 'quoted' / "quoted" literals and \ escapes,
//   other characters copied; ',' between digit placeholders groups by 3, ',' right before the
//   point (or the end) divides by 1000; up to three ';' sections (positive;negative;zero).
//   Floating values are first rounded to 15 (double) / 7 (float) significant digits, as the game
//   texts' origin does, so 1.005 "0.00" -> "1.01". Scientific notation ("0.0E+0") and per-mille are
//   not supported: E and the per-mille sign are copied as text.
// - A value that rounds to zero never shows a sign: -0.001 "F2" -> "0.00", -0.0 -> "0".
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace QZ::Framework {

// Thrown for a malformed format, a placeholder index beyond the arguments, or a value format that
// does not apply to its argument. what() names the offending position in the composite format.
class FormatException : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

class FormatArg;

namespace detail {
using StreamWriter = void (*)(std::ostream&, const void*);
std::string StreamText(const void* object, StreamWriter write);
std::string AddressText(const volatile void* address);

template <class T>
concept TextLike = std::is_convertible_v<const T&, std::string_view>;

template <class T>
concept UnicodeChar = std::same_as<T, wchar_t> || std::same_as<T, char8_t> ||
                      std::same_as<T, char16_t> || std::same_as<T, char32_t>;

template <class T>
concept Integer =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !UnicodeChar<T>;

// The alternative an integer widens to: int64 or uint64 by signedness.
template <class T>
using Widened = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;

template <class T>
concept HasToString = requires(const T& v) {
  { v.ToString() };
  requires std::constructible_from<std::string, decltype(v.ToString())>;
};

// Only free operator<< overloads count; <iosfwd> keeps std::ostream incomplete here on purpose, so
// this header stays light and the answer is the same in every translation unit.
template <class T>
concept Streamable = requires(std::ostream& os, const T& v) { os << v; };

template <class T>
concept ScopedEnum = std::is_enum_v<T> && !std::is_convertible_v<T, std::underlying_type_t<T>>;

// Class types (and scoped enums that bring their own operator<<) that are not text themselves.
template <class T>
concept ObjectValue = (std::is_class_v<T> || std::is_union_v<T> || ScopedEnum<T>) && !TextLike<T> &&
                      !std::same_as<T, FormatArg>;

template <class T>
concept ToStringObject = ObjectValue<T> && HasToString<T>;

template <class T>
concept StreamObject = ObjectValue<T> && !HasToString<T> && Streamable<T>;
}  // namespace detail

// One argument of a composite format.
// - A value type that owns everything it needs (strings are copied, objects are turned into their
//   text at construction), so a worker thread can capture arguments and the main thread can format
//   them later.
// - Construction decides the kind: integers widen to int64 / uint64 by signedness (int8_t and
//   uint8_t are numbers; plain char is a character), float stays float, double and long double are
//   double; enums are their underlying number unless a scoped enum has its own operator<<.
// - Text: const char* (a null pointer is null), std::string, std::string_view, anything implicitly
//   convertible to std::string_view.
// - Objects: a const ToString() member returning text wins over operator<<(std::ostream&, const T&).
//   A pointer to such an object formats as the object (null as null); other pointers as "0x<hex>".
// - bool and char take exactly those types: nothing converts to them silently.
class FormatArg {
 public:
  using Value = std::variant<std::monostate, bool, char, std::int64_t, std::uint64_t, float, double,
                             std::string>;

  FormatArg() noexcept = default;  // null: formats as empty text
  FormatArg(std::nullptr_t) noexcept {}

  template <std::same_as<bool> T>
  FormatArg(T v) noexcept : value_(std::in_place_type<bool>, v) {}

  template <std::same_as<char> T>
  FormatArg(T v) noexcept : value_(std::in_place_type<char>, v) {}

  // No UTF-8 encoding of code units or code points here: pass text instead.
  template <detail::UnicodeChar T>
  FormatArg(T) = delete;

  // Numbers are built in place, not emplaced over the null state: GCC's -Wmaybe-uninitialized
  // misreads the latter as reading the string alternative.
  template <detail::Integer T>
  FormatArg(T v) noexcept : value_(std::in_place_type<detail::Widened<T>>, v) {}

  template <std::floating_point T>
  FormatArg(T v) noexcept
      : value_(std::in_place_type<std::conditional_t<std::same_as<T, float>, float, double>>, v) {}

  FormatArg(const char* text) {
    if (text != nullptr) value_.emplace<std::string>(text);
  }
  FormatArg(std::string_view text) : value_(std::in_place_type<std::string>, text) {}
  FormatArg(std::string text) noexcept : value_(std::in_place_type<std::string>, std::move(text)) {}

  template <class T>
    requires std::is_enum_v<T> && (!detail::StreamObject<T>)
  FormatArg(T v) noexcept
      : value_(std::in_place_type<detail::Widened<std::underlying_type_t<T>>>,
               static_cast<std::underlying_type_t<T>>(v)) {}

  template <detail::ToStringObject T>
  FormatArg(const T& object)
      : value_(std::in_place_type<std::string>, std::string(object.ToString())) {}

  template <detail::StreamObject T>
  FormatArg(const T& object)
      : value_(std::in_place_type<std::string>,
               detail::StreamText(&object, [](std::ostream& os, const void* p) {
                 os << *static_cast<const T*>(p);
               })) {}

  template <class T>
    requires(std::is_object_v<T> || std::is_void_v<T>) && (!std::same_as<std::remove_cv_t<T>, char>)
  FormatArg(T* pointer) {
    if (pointer == nullptr) return;
    if constexpr (detail::ToStringObject<std::remove_cv_t<T>> ||
                  detail::StreamObject<std::remove_cv_t<T>>) {
      *this = FormatArg(*pointer);
    } else {
      value_.emplace<std::string>(detail::AddressText(pointer));
    }
  }

  // What the argument holds, for callers that need to look (the Lua bridge, log capture in tests).
  const Value& value() const noexcept { return value_; }

 private:
  Value value_;
};

// Composite formatting.
// - Writes the literal text with doubled braces undone and each placeholder replaced by its
//   argument; arguments are only read.
// - Throws FormatException on a malformed format, an index >= args.size(), or a value format that
//   does not apply (D or X on a floating value, an unknown standard letter, precision above 999).
std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string Format(std::string_view format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return FormatComposite(format, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatComposite(format, list);
  }
}

// The text "{0}" writes for this argument (the logging facade's "log any object"). Never throws
// FormatException.
std::string ToText(const FormatArg& arg);

}  // namespace QZ::Framework
