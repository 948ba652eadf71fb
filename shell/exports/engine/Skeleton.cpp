// The two event types of the skeletal-animation runtime (engine/anim/SkeletonData.h): what a
// timed event of a skeleton animation carries. Scripts receive them and read them; they never make
// one (no constructor), and every property is read only.
#include "engine/anim/SkeletonData.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

void OpenEngineSkeleton(LuaState& state) {
  using engine::anim::AnimationEvent;
  using engine::anim::EventData;
  /*# Skeletal.EventData
      An event kind declared by a skeleton data file (`.skel`, "events"), with its default values.
      Shared by every animation of that data; the object stays valid while a script holds it.
      Skeletal.EventData.name (read only) -> string
      The event's name, as the file declares it.
      Skeletal.EventData.intValue (read only) -> number
      The default whole number ("int"; 0 when the file gives none).
      Skeletal.EventData.floatValue (read only) -> number
      The default number ("float"; 0 when the file gives none).
      Skeletal.EventData.stringValue (read only) -> string
      The default text ("string"; "" when the file gives none). */
  state.Class<EventData>("Skeletal.EventData")
      .Property<&EventData::name>("name")
      .Property<&EventData::intValue>("intValue")
      .Property<&EventData::floatValue>("floatValue")
      .Property<&EventData::stringValue>("stringValue");
  /*# Skeletal.AnimationEvent
      One timed event of an animation, as its animation state raises it when the animation time
      passes it. Values are the key's own, or its kind's defaults where the key gives none.
      Skeletal.AnimationEvent.data (read only) -> Skeletal.EventData
      The event's kind.
      Skeletal.AnimationEvent.name (read only) -> string
      The kind's name (the same as data.name).
      Skeletal.AnimationEvent.time (read only) -> number
      Seconds into the animation at which it fires.
      Skeletal.AnimationEvent.intValue (read only) -> number
      The whole number it carries.
      Skeletal.AnimationEvent.floatValue (read only) -> number
      The number it carries.
      Skeletal.AnimationEvent.stringValue (read only) -> string
      The text it carries. */
  state.Class<AnimationEvent>("Skeletal.AnimationEvent")
      .Property<&AnimationEvent::data>("data")
      .Property<&AnimationEvent::name>("name")
      .Property<&AnimationEvent::time>("time")
      .Property<&AnimationEvent::intValue>("intValue")
      .Property<&AnimationEvent::floatValue>("floatValue")
      .Property<&AnimationEvent::stringValue>("stringValue");
}

}  // namespace qz::lua
