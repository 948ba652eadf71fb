// The scripts' server connection: WebSocket, NetworkStatus and DataType (QZFramework/net/).
#include "lua-binding/Binding.h"
#include "shell/lua/ScriptValueStack.h"  // right after Binding.h: ScriptValue conversions

#include <memory>
#include <string>

#include "QZFramework/net/WebSocket.h"
#include "QZUtility/log/Common.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using QZ::Framework::Common;
using QZ::Framework::DataType;
using QZ::Framework::ILuaSwitchCaller;
using QZ::Framework::NetworkStatus;
using QZ::Framework::ScriptValue;
using QZ::Framework::WebSocket;
using Done = engine::Delegate<void(bool)>;

struct NetworkStatuses {};

/*# QZ.Framework.WebSocket.ConnectAsync([done]) — connects to WebSocket.host unless connected or
    connecting; done(ok) once it is over, ok true when the status is then Connected. From
    Connected done(true) comes at once; while Connecting it comes when that connect ends. Failures:
    "网络不是关闭状态", "没有设置主机地址", a refused or timed-out connect or a certificate that does
    not verify (logged as an exception) give done(false). */
void ConnectAsync(Done done) {
  const engine::Task<bool> task = WebSocket::ConnectAsync();
  task.ContinueWith([task, done] {
    bool ok = false;
    try {
      ok = task.Result();
    } catch (const std::exception& e) {
      Common::LogException(e);
    }
    if (done) done(ok);
  });
}

/*# QZ.Framework.WebSocket.Connect(connectProcess) — as ConnectAsync; connectProcess(ok) is called
    once with whether the status is then Connected. nil logs "参数错误" and does nothing. */
void Connect(Done connectProcess) { WebSocket::Connect(std::move(connectProcess)); }

/*# QZ.Framework.WebSocket.Close() — while connecting: cancels the connect (it reports false;
    closeProcess is not called). While connected: the closing handshake, then closeProcess(true);
    a failed or timed-out handshake is a warning and closeProcess is not called. Closed: nothing. */
void Close() { WebSocket::Close(); }

/*# QZ.Framework.WebSocket.RegisterMessageProcess(messageId, action, dataStruct) — the description
    of message (messageId, action): a sequence of DataType codes, their parameters and optional
    field names before a code. A second registration of the pair logs
    "消息编号({0})行为编号({1})已被注册" and keeps the first; a dataStruct that is no table, or an
    entry that is NaN, infinite or beyond 64 bits, logs an error and registers nothing. */
void RegisterMessageProcess(int16_t messageId, uint8_t action, ScriptValue dataStruct) {
  WebSocket::RegisterMessageProcess(messageId, action, dataStruct);
}

/*# QZ.Framework.WebSocket.SendProtobuf(cmd, buffer) — sends the byte payload `buffer` (a string)
    as message cmd // 128 + 10000, action cmd % 128, in one frame. Nothing is sent when not
    connected; a frame over 65535 bytes is dropped with an error line. */
void SendProtobuf(int32_t cmd, ByteArray buffer) { WebSocket::SendProtobuf(cmd, buffer); }

/*# QZ.Framework.WebSocket.host (read/write) — the server address, "ws://…" or "wss://…". */
std::string GetHost() { return WebSocket::host(); }
void SetHost(std::string value) { WebSocket::set_host(std::move(value)); }

/*# QZ.Framework.WebSocket.encoding (read/write) — the text encoding of message strings: "utf-8".
    Any other value logs an error and keeps UTF-8. */
std::string GetEncoding() { return WebSocket::encoding(); }
void SetEncoding(std::string value) { WebSocket::set_encoding(value); }

/*# QZ.Framework.WebSocket.closeProcess (read/write) — closeProcess(byClient) after the connection
    closed: true after Close(), false after a server close or a lost connection. An error in it is
    logged. nil clears. */
Done GetCloseProcess() { return WebSocket::closeProcess(); }
void SetCloseProcess(Done value) { WebSocket::set_closeProcess(std::move(value)); }

/*# QZ.Framework.WebSocket.messageSwitchCaller (read/write) — the LuaSwitchCaller called every frame
    while connected with (described values, byte payloads), each a list or nil (both nil when
    nothing arrived). Described values: per message id, action, then for each field its label (name
    or code) and value, the markers 200/202/203 of loops and 210/213 of variants, and 99 at the
    end; an unregistered pair gives only id and action; a message that fails to decode is left
    out ("消息({0},{1})出现了异常"). Byte payloads: (id - 10000) * 128 + action, then the payload as
    a string or nil. It returns nil or a list of DataType codes, each followed by its value
    (FIX_STRING: length, then text), 99 ending each outgoing message; an integer value that is
    NaN, infinite or beyond 64 bits drops its message with an error line. Set it before
    connecting. */
std::shared_ptr<ILuaSwitchCaller> GetSwitchCaller() { return WebSocket::messageSwitchCaller(); }
void SetSwitchCaller(std::shared_ptr<ILuaSwitchCaller> value) {
  WebSocket::set_messageSwitchCaller(std::move(value));
}

/*# QZ.Framework.WebSocket.getMessageTypeFunction (read/write) — fn(messageId) -> name; kept for
    the scripts, nothing in the framework calls it. */
WebSocket::GetMessageTypeFunction GetMessageType() { return WebSocket::getMessageTypeFunction(); }
void SetMessageType(WebSocket::GetMessageTypeFunction value) {
  WebSocket::set_getMessageTypeFunction(std::move(value));
}

/*# QZ.Framework.WebSocket.receiveMessageProcess (read/write) — fn(frames); kept for the scripts,
    nothing in the framework calls it. */
WebSocket::ReceiveMessageProcess GetReceiveProcess() { return WebSocket::receiveMessageProcess(); }
void SetReceiveProcess(WebSocket::ReceiveMessageProcess value) {
  WebSocket::set_receiveMessageProcess(std::move(value));
}

/*# QZ.Framework.WebSocket.luaTable2ArrayFunction / getLuaBufferFunction (read/write) — the
    conversions the framework setup installs (a table's sequence part; bytes as a Lua string).
    Reading gives true once installed. They are native: assigning logs "参数错误" and keeps them. */
bool GetTable2Array() { return WebSocket::luaTable2ArrayFunction != nullptr; }
bool GetLuaBuffer() { return WebSocket::getLuaBufferFunction != nullptr; }
void RefuseHook(ScriptValue) { Common::LogError("参数错误"); }

/*# QZ.Framework.WebSocket.status (read only) — NetworkStatus: Closed 0, Connecting 1, Connected 2. */
NetworkStatus GetStatus() { return WebSocket::status(); }

}  // namespace

void OpenFrameworkNet(LuaState& state) {
  state.Class<WebSocket>("QZ.Framework.WebSocket")
      .Function<&ConnectAsync>("ConnectAsync")
      .Function<&Connect>("Connect")
      .Function<&Close>("Close")
      .Function<&RegisterMessageProcess>("RegisterMessageProcess")
      .Function<&SendProtobuf>("SendProtobuf")
      .StaticProperty<&GetHost, &SetHost>("host")
      .StaticProperty<&GetEncoding, &SetEncoding>("encoding")
      .StaticProperty<&GetCloseProcess, &SetCloseProcess>("closeProcess")
      .StaticProperty<&GetSwitchCaller, &SetSwitchCaller>("messageSwitchCaller")
      .StaticProperty<&GetMessageType, &SetMessageType>("getMessageTypeFunction")
      .StaticProperty<&GetReceiveProcess, &SetReceiveProcess>("receiveMessageProcess")
      .StaticProperty<&GetTable2Array, &RefuseHook>("luaTable2ArrayFunction")
      .StaticProperty<&GetLuaBuffer, &RefuseHook>("getLuaBufferFunction")
      .StaticProperty<&GetStatus>("status");

  /*# QZ.Framework.NetworkStatus — Closed 0, Connecting 1, Connected 2. */
  state.Class<NetworkStatuses>("QZ.Framework.NetworkStatus")
      .Constant("Closed", NetworkStatus::Closed)
      .Constant("Connecting", NetworkStatus::Connecting)
      .Constant("Connected", NetworkStatus::Connected);

  /*# QZ.Framework.DataType — the codes of descriptions, received lists and returned lists: SBYTE 1,
      BYTE 2, INT16 3, UINT16 4, INT32 5, UINT32 6, INT64 7, UINT64 8, FLOAT 9, DOUBLE 10, STRING 11,
      FIX_STRING 12, MESSAGE_END 99, LOOP_BEGIN 200, LOOP_BEGIN_TIMES 201, LOOP_NEXT 202,
      LOOP_END 203, STRUCT_BEGIN 210, STRUCT_TYPE_BEGIN 211, STRUCT_TYPE_END 212, STRUCT_END 213. */
  state.Class<DataType>("QZ.Framework.DataType")
      .Constant("SBYTE", DataType::SBYTE)
      .Constant("BYTE", DataType::BYTE)
      .Constant("INT16", DataType::INT16)
      .Constant("UINT16", DataType::UINT16)
      .Constant("INT32", DataType::INT32)
      .Constant("UINT32", DataType::UINT32)
      .Constant("INT64", DataType::INT64)
      .Constant("UINT64", DataType::UINT64)
      .Constant("FLOAT", DataType::FLOAT)
      .Constant("DOUBLE", DataType::DOUBLE)
      .Constant("STRING", DataType::STRING)
      .Constant("FIX_STRING", DataType::FIX_STRING)
      .Constant("MESSAGE_END", DataType::MESSAGE_END)
      .Constant("LOOP_BEGIN", DataType::LOOP_BEGIN)
      .Constant("LOOP_BEGIN_TIMES", DataType::LOOP_BEGIN_TIMES)
      .Constant("LOOP_NEXT", DataType::LOOP_NEXT)
      .Constant("LOOP_END", DataType::LOOP_END)
      .Constant("STRUCT_BEGIN", DataType::STRUCT_BEGIN)
      .Constant("STRUCT_TYPE_BEGIN", DataType::STRUCT_TYPE_BEGIN)
      .Constant("STRUCT_TYPE_END", DataType::STRUCT_TYPE_END)
      .Constant("STRUCT_END", DataType::STRUCT_END);
}

}  // namespace qz::lua
