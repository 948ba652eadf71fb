#pragma once
// The Lua binding layer in one include: the state, references, conversions, classes, callbacks.
// Include this (rather than the single headers) wherever C++ values cross into Lua, so that every
// Stack<T> conversion is visible where the templates are used.
#include "lua-binding/AnyValue.h"
#include "lua-binding/Callback.h"
#include "lua-binding/ClassBuilder.h"
#include "lua-binding/FunctionTraits.h"
#include "lua-binding/Invoke.h"
#include "lua-binding/LuaRef.h"
#include "lua-binding/LuaState.h"
#include "lua-binding/Stack.h"
#include "lua-binding/Userdata.h"
