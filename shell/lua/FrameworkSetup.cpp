#include "shell/lua/FrameworkSetup.h"

#include "QZFramework/net/WebSocket.h"
#include "shell/lua/ScriptValueStack.h"

namespace QZ::Framework {

void FrameworkSetup::InitDelegate() {
  WebSocket::luaTable2ArrayFunction = &FrameworkSetup::LuaTable2Array;
  WebSocket::getLuaBufferFunction = &FrameworkSetup::GetLuaBuffer;
  // The map library's hooks plug in here when it lands, one assignment each:
  // - MapManager (map library; the functions need the TMX importer's object components):
  //     MapManager::isPolygonMask = &FrameworkSetup::IsPolygonMask;
  //     MapManager::getMapSizeFunction = &FrameworkSetup::GetMapSize;
  //     MapManager::getMapBuildSet = &FrameworkSetup::GetMapBuildSet;
}

ScriptArrayPtr FrameworkSetup::LuaTable2Array(const ScriptValue& table) {
  const auto* handle = table.get_if<ScriptHandle>();
  const auto* ref = handle ? std::any_cast<qz::lua::LuaTable>(&handle->value) : nullptr;
  if (!ref || !*ref) return nullptr;
  return std::make_shared<const ScriptArray>(ref->ToArray<ScriptValue>());
}

ScriptValue FrameworkSetup::GetLuaBuffer(const std::vector<std::uint8_t>* buffer) {
  if (!buffer) return {};
  return ScriptValue(ScriptBytes{*buffer});
}

}  // namespace QZ::Framework
