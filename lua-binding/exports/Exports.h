#pragma once
// What the binding exports to scripts, grouped by topic (one file each in lua-binding/exports/).
// Each Open* registers its classes into the state; calling one twice adds nothing new. The classes
// that the framework layers export themselves join later through their own Open functions.
namespace qz::lua {

class LuaState;

// Every group below, in this order.
void OpenExports(LuaState& state);

// The callback signatures scripts may pass functions for (CallbackTypes.cpp): the registered set,
// as far as its parameter types exist in C++ today.
void RegisterCallbackTypes(LuaState& state);

// Engine basics (EngineExports.cpp), all globals: Object, GameObject, Component, Behaviour,
// Transform, Time, Application, Screen, Debug.
void OpenEngineExports(LuaState& state);

// Framework basics (FrameworkExports.cpp): QZ.Framework.Common, QZ.Framework.StringIdManager,
// QZ.Framework.AModuleBase (type only).
void OpenFrameworkExports(LuaState& state);

}  // namespace qz::lua
