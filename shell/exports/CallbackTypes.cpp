// The callback signatures scripts may pass Lua functions for (the rows: CallbackTypes.h).
#include "shell/exports/CallbackTypes.h"

#include "engine/assets/Asset.h"
#include "engine/input/Camera.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

void RegisterCallbackTypes(LuaState& state) {
  callbacks::VisitRows([&]<class Sig>(callbacks::Row<Sig> row) {
    state.RegisterCallback<Sig>();
    RecordCallback(row.group, row.name, &detail::TypeNameOf<engine::Delegate<Sig>>);
  });
}

}  // namespace qz::lua
