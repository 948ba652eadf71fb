#pragma once
// Everything scripts see, in one tree that mirrors the libraries:
// shell/exports/<layer>/<subsystem>.cpp holds the Lua registration of that subsystem and nothing
// else (the C++ it exports lives in its own library). OpenExports registers the whole tree into a state; calling it twice adds nothing
// new. It also points the binding core's sink (lua-binding/Sink.h) at the framework's Common.
//
//   CallbackTypes.cpp               the callback signatures scripts may pass functions for (rows:
//                                   CallbackTypes.h)
//   engine/Core.cpp                 Time, Application, Screen, SleepTimeout, QualitySettings, Debug
//   engine/Scene.cpp                Object, GameObject, Component, Behaviour, Transform
//   engine/Math.cpp                 Quaternion, Color, Rect (value tables; Values.h converts them)
//   engine/Input.cpp                Input, KeyCode, Camera
//   engine/Physics2D.cpp            Collider2D and its shapes, Physics2D
//   engine/Graphics.cpp             Shader, Material
//   engine/Ui.cpp                   RectTransform(Utility), Canvas, CanvasGroup, graphics, controls
//   engine/Assets.cpp               AsyncOperation kinds, AssetBundle, assets, Resources
//   engine/Net.cpp                  WebRequest, WebRequestResult
//   engine/Skeleton.cpp             Skeletal.EventData, Skeletal.AnimationEvent
//   QZUtility/Log.cpp               QZ.Framework.Common, and `print` through the log
//   QZUtility/Text.cpp              QZ.Framework.StringIdManager
//   QZUtility/Module.cpp            QZ.Framework.AModuleBase (type only)
//   QZUtility/Net.cpp               QZ.Framework.ILuaSwitchCaller (type only), LuaSwitchCaller
//   QZFramework/Core.cpp            QZ.Framework.EditorUtil
//   QZFramework/Config.cpp          QZ.Framework.LuaGameConfig
//   QZFramework/Resources.cpp       QZ.Framework.ResourceManager, JsonManager, Preloader
//   QZFramework/Update.cpp          QZ.Framework.Version, HttpRequestAgent (global)
//   QZFramework/Net.cpp             QZ.Framework.WebSocket, NetworkStatus, DataType
//   QZUIFramework/Windows.cpp       QZ.Framework.UIManager, WndInstanceManager
//   QZUIFramework/Manipulators.cpp  QZ.Framework.WndManipulator, WndRectTransformManipulator,
//                                   WndTransformManipulator (opened by OpenUIWindows)
//   QZUIFramework/Dev.cpp           QZ.Dev.UI (development views: the UI as text)
//   QZUIFramework/Lists.cpp         QZ.Framework.UIScrollListProxy, WndManipulator.ScrollList_*
//   QZUIFramework/Images.cpp        QZ.Framework.ImageService
//   shell/Sdk.cpp                   AOstrelBase, AndroidOstrel (globals)
//   shell/Debug.cpp                 QZ.Framework.DebugConsole, Fps
namespace qz::lua {

class LuaState;

void OpenExports(LuaState& state);

// The parts, in the order OpenExports runs them (a class's base comes before it).
void RegisterCallbackTypes(LuaState& state);
void OpenEngineCore(LuaState& state);
void OpenEngineScene(LuaState& state);
void OpenEngineMath(LuaState& state);
void OpenEngineInput(LuaState& state);
void OpenEnginePhysics2D(LuaState& state);
void OpenEngineGraphics(LuaState& state);
void OpenEngineUi(LuaState& state);
void OpenEngineAssets(LuaState& state);
void OpenEngineNet(LuaState& state);
void OpenEngineSkeleton(LuaState& state);
void OpenEngineRender(LuaState& state);
void OpenEngineEffects(LuaState& state);
void OpenEngineAudio(LuaState& state);
void OpenUtilityLog(LuaState& state);
void OpenUtilityText(LuaState& state);
void OpenUtilityModule(LuaState& state);
void OpenUtilityNet(LuaState& state);
void OpenFrameworkCore(LuaState& state);
void OpenFrameworkConfig(LuaState& state);
void OpenFrameworkResources(LuaState& state);
void OpenFrameworkUpdate(LuaState& state);
void OpenFrameworkNet(LuaState& state);
void OpenFrameworkAudio(LuaState& state);
void OpenUIWindows(LuaState& state);
void OpenUIDev(LuaState& state);
void OpenUILists(LuaState& state);
void OpenUISimpleLists(LuaState& state);
void OpenUIImages(LuaState& state);
void OpenShellSdk(LuaState& state);
void OpenShellDebug(LuaState& state);
void OpenShellDevice(LuaState& state);

}  // namespace qz::lua
