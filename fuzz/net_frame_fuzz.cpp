// Fuzzes the frame path of the message protocol: the input is cut into frames by their 16-bit
// length prefixes as the receive loop cuts the stream, and every body is decoded into the lists Lua
// gets (sections, described messages, short frames). No input may crash or hang, and the
// byte-payload list always holds (command, payload) pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "QZFramework/net/WebSocket.h"
#include "engine/core/Log.h"

using QZ::Framework::DataType;
using QZ::Framework::ScriptArray;
using QZ::Framework::ScriptValue;
using QZ::Framework::WebSocket;

namespace {

void Register(int16_t id, uint8_t action, std::vector<ScriptValue> d) {
  WebSocket::RegisterMessageProcess(id, action,
                                    ScriptValue(std::make_shared<const ScriptArray>(std::move(d))));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Debug::SetConsoleOutput(false);
  using D = DataType;
  Register(1, 0, {"a", D::INT32, "s", D::STRING, D::UINT16});
  Register(2, 0, {D::LOOP_BEGIN, D::BYTE, D::FIX_STRING, 3, D::LOOP_END});
  Register(2, 1,
           {D::STRUCT_BEGIN, D::BYTE, D::STRUCT_TYPE_BEGIN, 1, D::DOUBLE, D::STRUCT_TYPE_END,
            D::STRUCT_TYPE_BEGIN, 2, D::LOOP_BEGIN, D::UINT16, D::SBYTE, D::LOOP_END,
            D::STRUCT_TYPE_END, D::STRUCT_END});
  Register(3, 0,
           {D::LOOP_BEGIN_TIMES, 1000, D::LOOP_BEGIN, D::BYTE, D::INT64, D::LOOP_END, D::LOOP_END});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ScriptArray described;
  std::shared_ptr<ScriptArray> payloads;
  for (std::size_t at = 0; at + 2 <= size;) {
    const std::size_t length = data[at] | (data[at + 1] << 8);
    if (length < 2 || at + length > size) break;
    const WebSocket::Bytes body(data + at + 2, data + at + length);
    WebSocket::_DecodeFrame(body, described, payloads);
    at += length;
  }
  if (payloads && payloads->size() % 2 != 0) std::abort();
  return 0;
}
