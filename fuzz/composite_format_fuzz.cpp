// Fuzzes the composite formatter. Input: the format, then optionally a 0 byte and the bytes the
// argument values are taken from (without them the arguments keep fixed values). The arguments have
// one kind per index, so "{1:F2}" always meets a double:
//   0 int64, 1 double, 2 text, 3 uint64, 4 float, 5 bool, 6 char, 7 null.
// No input may crash or throw anything but FormatException, and these must hold (a broken one
// aborts, which the fuzzer reports like a crash):
// - the format with every brace doubled writes the format itself, whatever the arguments;
// - ToText(arg) is what "{i}" writes, and "{i,w}" is that text padded with spaces on the side the
//   sign of w says, never cut.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "QZUtility/text/CompositeFormat.h"

using QZ::Framework::FormatArg;
using QZ::Framework::FormatComposite;
using QZ::Framework::FormatException;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::size_t kArgCount = 8;

std::vector<FormatArg> MakeArgs(FuzzedDataProvider& in) {
  if (in.remaining_bytes() == 0) {
    return {FormatArg(-1234567),   FormatArg(1234.5678), FormatArg("h\xC3\xA9llo"),
            FormatArg(UINT64_MAX), FormatArg(0.1f),      FormatArg(true),
            FormatArg('x'),        FormatArg()};
  }
  // Floating values from raw bits: NaN, infinities and subnormals included.
  const auto i = in.ConsumeIntegral<std::int64_t>();
  const auto d = std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
  const auto u = in.ConsumeIntegral<std::uint64_t>();
  const auto f = std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
  const bool b = in.ConsumeBool();
  const char c = in.ConsumeIntegral<char>();
  std::string text = in.ConsumeRandomLengthString(32);
  return {FormatArg(i), FormatArg(d), FormatArg(std::move(text)),
          FormatArg(u), FormatArg(f), FormatArg(b),
          FormatArg(c), FormatArg()};
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '{' || c == '}') out += c;
  }
  return out;
}

// Each item's alignment may pad up to a megabyte: enough of them make one input slow, not wrong.
bool Cheap(std::string_view format) { return std::count(format.begin(), format.end(), ',') <= 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(input.find('\0'), input.size());
  const std::string_view format = input.substr(0, split);
  if (!Cheap(format)) return 0;
  FuzzedDataProvider values(data + std::min(split + 1, size), size - std::min(split + 1, size));
  const std::vector<FormatArg> args = MakeArgs(values);

  try {
    FormatComposite(format, args);
  } catch (const FormatException&) {
    // A bad format, an index past the arguments or a value format that does not apply.
  }

  Require(FormatComposite(Escaped(format), args) == format);

  // One argument, picked and aligned by the first bytes of the format.
  const std::size_t index = format.empty() ? 0 : static_cast<unsigned char>(format[0]) % kArgCount;
  const int width = format.size() < 2 ? 0 : static_cast<signed char>(format[1]);
  const std::string item = "{" + std::to_string(index);
  const std::string text = QZ::Framework::ToText(args[index]);
  Require(FormatComposite(item + "}", args) == text);
  const std::string aligned = FormatComposite(item + "," + std::to_string(width) + "}", args);
  Require(aligned.size() >= text.size());
  const std::size_t pad = aligned.size() - text.size();
  Require(pad <= static_cast<std::size_t>(std::abs(width)));
  const std::string_view spaces =
      std::string_view(aligned).substr(width < 0 ? text.size() : 0, pad);
  Require(spaces.find_first_not_of(' ') == std::string_view::npos);
  Require(std::string_view(aligned).substr(width < 0 ? 0 : pad, text.size()) == text);
  return 0;
}
