#pragma once
// Node: one record of a GOTree's node table.
//
// A table position holds one of three things:
// - an object node: gameObject was set at indexing time, prevSameNodeId is never -1 (it sits
//   behind its name's head, or behind another node of that name);
// - a name-chain head: no object, nameId 0, every link -1 except nextSameNodeId;
// - a free position: a fresh record whose id carries the version the next user of it gets.
// Only object nodes are live ids (GOTree::IsExist).
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/scene/GameObject.h"
#include "support/RAID.h"

namespace QZ::Framework::Hierarchy {

struct Node {
  RAID id;             // index = position in the table
  int32_t nameId = 0;  // ShortStringId of the object's name when it was indexed
  engine::Ref<engine::GameObject> gameObject;  // weak: reads null once destroyed elsewhere
  // The object's instance id and name version when nameId was taken: a rebuild that finds the same
  // object here with the same name version keeps nameId and the handle. 0 for heads and free entries.
  int32_t instanceId = 0;
  uint32_t nameVersion = 0;
  RAID parentId;
  RAID prevId;  // neighbours in the parent's child list
  RAID nextId;
  RAID childId;         // first child, in name-id order
  RAID prevSameNodeId;  // neighbours in the chain of nodes with this name
  RAID nextSameNodeId;
  uint8_t childCount = 0;  // kept up to date, wraps at 256; no lookup reads it
};

}  // namespace QZ::Framework::Hierarchy
