// Fuzzes the described-message decoder with descriptions made from the input: the first byte is
// the number of description entries, each following byte one entry (its value as the number; 255
// is a field name), the rest the fields. No description and no input may crash or hang, and the
// values appended stay within the bound that the frame's size gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "QZFramework/net/WebSocket.h"
#include "engine/core/Log.h"

using QZ::Framework::ScriptArray;
using QZ::Framework::ScriptValue;
using QZ::Framework::WebSocket;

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
  return 0;
}
