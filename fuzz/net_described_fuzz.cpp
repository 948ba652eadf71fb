// Fuzzes the described-message decoder with descriptions made from the input: the first byte is
// the number of description entries, each following byte one entry (its value as the number; 255
// is a field name), the rest the fields. No description and no input may crash or hang, and the
// values appended stay within the bound that the frame's size gives; plain-field descriptions
// decode as the general walk does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "QZFramework/net/WebSocket.h"
#include "engine/core/Log.h"

using QZ::Framework::ScriptArray;
using QZ::Framework::ScriptValue;
using QZ::Framework::WebSocket;

// Numbers by their bits (a float field may be NaN), texts by their bytes, nils alike.
bool Same(const ScriptValue& a, const ScriptValue& b) {
  if (a.value.index() != b.value.index()) return false;
  if (const auto* n = a.get_if<double>()) return std::memcmp(n, b.get_if<double>(), sizeof *n) == 0;
  if (const auto* t = a.get_if<std::string>()) return *t == *b.get_if<std::string>();
  return a.isNil();
}

// Entries of the form [name] code [parameter] only, with codes 1 to 12 and every parameter there.
bool Plain(const uint8_t* entry, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (entry[i] == 255 && ++i >= n) return true;
    if (entry[i] == 255 || entry[i] < 1 || entry[i] > 12) return false;
    if (entry[i] >= 11 && ++i >= n) return false;
  }
  return true;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Debug::SetConsoleOutput(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t entries = std::min<std::size_t>(data[0], size - 1);
  ScriptArray description;
  for (std::size_t i = 0; i < entries; ++i) {
    const uint8_t b = data[1 + i];
    description.push_back(b == 255 ? ScriptValue("f") : ScriptValue(static_cast<double>(b)));
  }
  const WebSocket::Bytes fields(data + 1 + entries, data + size);
  ScriptArray out;
  const bool ok = WebSocket::_DecodeFields(description, fields, out);
  if (!ok && !out.empty()) std::abort();
  if (out.size() > 4 * fields.size() + 16 * entries + 16) std::abort();
  // After plain fields a trailing variant end appends nothing but takes the general walk: the
  // fields (decoded straight through) must give the same values that way.
  if (!Plain(data + 1, entries)) return 0;
  description.push_back(ScriptValue(212.0));
  ScriptArray walked;
  if (WebSocket::_DecodeFields(description, fields, walked) != ok) std::abort();
  if (walked.size() != out.size()) std::abort();
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!Same(walked[i], out[i])) std::abort();
  return 0;
}
