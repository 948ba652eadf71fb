#pragma once
// WebSocket: the one connection to the game server, used as a stream of length-prefixed frames,
// and the message protocol on top of it (described messages and byte payloads, one exchange with
// Lua per frame).
//
// Frames, both directions: a 16-bit little-endian length counting the whole frame (its 2 bytes
// included), then the body. WebSocket message boundaries mean nothing in either direction.
//
// Connection (all static, main thread):
// - ConnectAsync(): from Closed connects to `host` (ws or wss) and yields whether it worked; from
//   Connected yields true; from Connecting waits (once per frame) for that connect and yields
//   whether it ended Connected. Connect(process) does the same and calls process(ok); a null or
//   no-op process logs "参数错误" and does nothing.
// - _ConnectAsync(): the connect itself: "网络不是关闭状态" when not Closed, "没有设置主机地址" when
//   `host` is empty; a failed connect (refused, time-out, TLS verification) is logged as an
//   exception and ends Closed; closeProcess is not called.
// - Close(): from Connecting cancels the connect (it yields false; closeProcess is not called);
//   from Connected runs the closing handshake, then closeProcess(true). A server close, a lost
//   connection, a receive error, a bad frame length ("消息长度解析出错"), a send error (warning) or
//   a receive queue over settings().maxReceiveQueueBytes end in closeProcess(false). A closing
//   handshake that fails or times out is a warning; the client is disposed, closeProcess is not
//   called.
// - _Send(pieces): one frame from the pieces. The send buffer (DEFAULT_BUFFER_LENGTH bytes) packs
//   whole pieces into one WebSocket message; one message is in flight at a time; a piece longer
//   than the buffer goes alone. A frame over 65535 bytes is dropped with an error line. Nothing
//   is queued while not Connected.
// - Secure connections: TLS 1.2 or later, chain and host verified (engine::WebSocketClient), with
//   settings().client.trustedCertificates as an extra trusted PEM file.
//
// Protocol:
// - Each frame's first 2 bytes are its message id. Ids PROTOBUF_BEGIN..PROTOBUF_END carry a byte
//   payload after an action byte (bit 7: sectioned, with a 32-bit total; sections are appended
//   until the total is reached, the total capped by settings().maxSectionTotal). Lua gets
//   (id - 10000) * 128 + action and the payload (getLuaBufferFunction; nil for none).
// - Other ids are decoded with the description registered for (id, action)
//   (RegisterMessageProcess; the action byte is absent when the id's only description is under
//   action 0; an unregistered action falls back to action 0). Lua gets id, action, then the
//   fields and MESSAGE_END; an unregistered pair gives id and action only. Id 6015 is dropped.
// - A message that fails part-way (too short, a length past the end, more values than its size
//   allows) is removed whole ("消息({0},{1})出现了异常"); a frame too short for its id or action
//   is dropped with a warning. Either way the other frames of the exchange go on.
// - _OnUpdate, every frame while Connected: decodes the queued frames into two lists (each null
//   when empty of its kind, both null when nothing arrived), calls messageSwitchCaller with them,
//   and encodes and sends what it returns (_Encode): values in the widths of their codes, a frame
//   per MESSAGE_END. An integer value that is NaN, infinite or beyond 64 bits drops its message
//   with an error line; FLOAT/DOUBLE pass any value. SendProtobuf(cmd, bytes) sends id
//   cmd / 128 + 10000, action cmd % 128, then the bytes.
// State lives in engine::EngineOwned (reset when an engine goes; the connection is disposed).
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "QZUtility/net/ILuaSwitchCaller.h"
#include "engine/core/Delegate.h"
#include "engine/core/Task.h"
#include "engine/net/WebSocketClient.h"

namespace QZ::Framework {

enum class NetworkStatus : int32_t { Closed = 0, Connecting = 1, Connected = 2 };

struct DataType {
  static constexpr int32_t SBYTE = 1;
  static constexpr int32_t BYTE = 2;
  static constexpr int32_t INT16 = 3;
  static constexpr int32_t UINT16 = 4;
  static constexpr int32_t INT32 = 5;
  static constexpr int32_t UINT32 = 6;
  static constexpr int32_t INT64 = 7;
  static constexpr int32_t UINT64 = 8;
  static constexpr int32_t FLOAT = 9;
  static constexpr int32_t DOUBLE = 10;
  static constexpr int32_t STRING = 11;
  static constexpr int32_t FIX_STRING = 12;
  static constexpr int32_t MESSAGE_END = 99;
  static constexpr int32_t LOOP_BEGIN = 200;
  static constexpr int32_t LOOP_BEGIN_TIMES = 201;
  static constexpr int32_t LOOP_NEXT = 202;
  static constexpr int32_t LOOP_END = 203;
  static constexpr int32_t STRUCT_BEGIN = 210;
  static constexpr int32_t STRUCT_TYPE_BEGIN = 211;
  static constexpr int32_t STRUCT_TYPE_END = 212;
  static constexpr int32_t STRUCT_END = 213;
};

// The one pending sectioned payload.
struct MessageSection {
  std::vector<std::uint8_t> buffer;  // grows as sections arrive
  uint32_t total = 0;
  int32_t fillSize = 0;
  int16_t messageId = 0;
  uint8_t action = 0;
};

struct LoopData {
  int32_t loopTimes = 0;
  int32_t loopBeginIndex = 0;
};

enum class StructStep { None = 0, Begin = 1, TypeBegin = 2, TypeEnd = 3 };

class WebSocket {
 public:
  static constexpr int32_t HEAD_LENGTH = 2;
  static constexpr int32_t DEFAULT_BUFFER_LENGTH = 1024;
  static constexpr int32_t PROTOBUF_BEGIN = 10000;
  static constexpr int32_t PROTOBUF_END = 20000;
  static constexpr int16_t IGNORED_MESSAGE_ID = 6015;

  using Bytes = std::vector<std::uint8_t>;
  using CloseProcess = engine::Delegate<void(bool)>;
  using ConnectProcess = engine::Delegate<void(bool)>;
  using GetMessageTypeFunction = engine::Delegate<std::string(short)>;
  using ReceiveMessageProcess = engine::Delegate<void(std::deque<Bytes>)>;
  using LuaTable2ArrayFunction = ScriptArrayPtr (*)(const ScriptValue&);
  using GetLuaBufferFunction = ScriptValue (*)(const Bytes*);

  // Installed by the shell's framework setup (functions of the program, not reset). Unset, a
  // description must already be an array value and payloads reach Lua as byte values.
  static inline LuaTable2ArrayFunction luaTable2ArrayFunction = nullptr;
  static inline GetLuaBufferFunction getLuaBufferFunction = nullptr;

  struct Settings {
    engine::WebSocketSettings client;
    uint32_t maxSectionTotal = 16u << 20;
    std::size_t maxReceiveQueueBytes = 64u << 20;
  };
  static Settings& settings();

  static const std::string& host();
  static void set_host(std::string value);
  // "utf-8"; setting anything else logs an error and keeps UTF-8.
  static const std::string& encoding();
  static void set_encoding(const std::string& value);
  static const CloseProcess& closeProcess();
  static void set_closeProcess(CloseProcess value);
  static const std::shared_ptr<ILuaSwitchCaller>& messageSwitchCaller();
  static void set_messageSwitchCaller(std::shared_ptr<ILuaSwitchCaller> value);
  static const GetMessageTypeFunction& getMessageTypeFunction();
  static void set_getMessageTypeFunction(GetMessageTypeFunction value);
  static const ReceiveMessageProcess& receiveMessageProcess();
  static void set_receiveMessageProcess(ReceiveMessageProcess value);
  static NetworkStatus status();
  // Tests: while `error` is not empty, every send fails with it as a broken connection's would,
  // without leaving (a real break also ends the receive side, which would close first).
  static void FailSendsForTests(std::string error);

  static engine::Task<bool> ConnectAsync();
  static void Connect(ConnectProcess connectProcess);
  static void Close();
  static engine::Task<bool> _ConnectAsync();
  static void _Send(std::vector<Bytes> dataList);

  static void RegisterMessageProcess(int16_t messageId, uint8_t action,
                                     const ScriptValue& dataStruct);
  static void SendProtobuf(int32_t cmd, const Bytes& buffer);
  static void _OnUpdate(float passedTime);

  // The protocol halves on their own (the exchange, tests and fuzzing use them).
  // - _DecodeFrame appends one frame body's entries; `payloads` is made on its first entry. The
  //   exchange decodes into a ScriptList (no allocation per value once it has grown; Lua gets the
  //   same table from it); the ScriptArray form holds the same values, one by one.
  // - _Encode sends the frames of a returned list.
  static void _DecodeFrame(const Bytes& body, ScriptList& described,
                           std::shared_ptr<ScriptArray>& payloads);
  static void _DecodeFrame(const Bytes& body, ScriptArray& described,
                           std::shared_ptr<ScriptArray>& payloads);
  static void _Encode(const ScriptArray& values);
  // The frames _Encode would send, without sending (each one frame body).
  static std::vector<Bytes> _EncodeFrames(const ScriptArray& values);
  // The fields of `fields` decoded with `description` (entries as RegisterMessageProcess takes
  // them), appended to `out`; false, with `out` as it was, for a bad description or a failure.
  static bool _DecodeFields(const ScriptArray& description, const Bytes& fields, ScriptArray& out);
};

}  // namespace QZ::Framework
