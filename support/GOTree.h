#pragma once
// GOTree: the index that gives every object of a window a numeric node id, so that scripts can
// address objects by (node id, name or path) instead of holding object references.
//
// Ids
// - Node ids are RAIDs: a table position plus that position's version. An id is live from the
//   moment its object is indexed until DestroyNode frees it (or Reset empties the tree); a stale id
//   is refused by every operation, silently (the window layer logs).
// - After Reset, positions and versions start again from 0: the root of every Build is node 0, and
//   ids of an earlier build may denote different nodes of the new one.
// - The table holds at most MAX_ENTRIES positions (nodes plus one head per distinct name), so no
//   index wraps onto node 0 and no id reads as -1. When it is full, indexing stops with the engine
//   error "IndexTree: node table is full" and the objects not yet indexed stay unindexed.
//
// What is indexed
// - Build(go) walks go's subtree once, pre-order: an object is indexed when it is active by its own
//   flag; an inactive object and everything below it are not. Objects activated, renamed, added or
//   destroyed later by other means are not reflected; a node whose object was destroyed elsewhere
//   still resolves, and its object reads as null.
// - Children of a node are kept ordered by name id (equal names in insertion order); that, not the
//   scene's sibling order, is the order path lookups see.
//
// Lookups (GetId, GetGameObject)
// - Empty name: the base node itself. A name without "/": the last indexed proper descendant of the
//   base node with that name, at any depth. A name with "/": a path of direct children, one per
//   segment, split at every "/" (an empty segment names a child with an empty name); among equally
//   named siblings the earliest inserted.
// - -1 / null when the base id is not live or nothing matches. Names seen for the first time are
//   registered in ShortStringId as a side effect.
//
// Main thread only. Holds only weak handles to scene objects.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "support/Node.h"
#include "support/RAID.h"

namespace engine {
class Template;
}

namespace QZ::Framework::Hierarchy {

class GOTree {
 public:
  static constexpr int32_t INITIAL_CAPACITY = 32;
  static constexpr int32_t MAX_ENTRIES = 0xFFFF;  // positions 0..65534

  GOTree();

  // The root node of the last successful Build (Reset leaves it as it was).
  RAID rootId() const { return m_RootId; }
  // Live object nodes (name-chain heads are not counted).
  int32_t nodeCount() const { return m_NodeCount; }

  // Building.
  // - Build: Reset(), then index go's subtree with go as node 0. A null (or destroyed) go logs the
  //   engine error "IndexTree: root is null", an inactive one "IndexTree: root is not active"; the
  //   tree then stays empty.
  // - Reset: forgets every node, head and freed position; keeps the table's capacity.
  void Build(engine::GameObject* go);
  void Reset();

  // Lookups, see the header comment. A null nameOrPath counts as empty.
  RAID GetId(RAID rootId, std::string_view nameOrPath) const;
  RAID GetId(RAID rootId, const char* nameOrPath) const {
    return GetId(rootId, nameOrPath ? std::string_view(nameOrPath) : std::string_view());
  }
  // The node's object while `id` is live and the object exists; null otherwise. Valid until the
  // object is destroyed: do not keep it across frames.
  engine::GameObject* GetGameObject(RAID id) const;
  engine::GameObject* GetGameObject(RAID id, std::string_view nameOrPath) const {
    return GetGameObject(GetId(id, nameOrPath));
  }
  engine::GameObject* GetGameObject(RAID id, const char* nameOrPath) const {
    return GetGameObject(GetId(id, nameOrPath));
  }
  // Live: not -1, inside the table, the position's version, and an object node there.
  bool IsExist(RAID id) const;
  // Calls visit(id, object) for every live node, in table order; object may be null (destroyed
  // elsewhere). For tools that show the tree; visit must not change it.
  template <class F>
  void ForEachNode(F&& visit) const {
    for (int32_t i = 0; i < m_Count; ++i) {
      const Node& node = m_Nodes[static_cast<std::size_t>(i)];
      if (IsExist(node.id)) visit(node.id, node.gameObject.get());
    }
  }
  // The name a live node was indexed under (its object may have been renamed or destroyed since);
  // "" for an id that is not live.
  const std::string& GetNodeName(RAID id) const { return GetName(IsExist(id) ? At(id).nameId : 0); }

  // Changing the tree.
  // - CreateNode: a new empty object named `name` under the parent node's object, indexed and
  //   inserted as its child. CreateNodeFromPrefab: an instance of `prefab` under the parent node's
  //   object (local placement from the template), renamed `name`, its subtree indexed and
  //   inserted. Both return the new node's id.
  // - -1 when parentId is not live, when the prefab is missing (or has no objects), or when the
  //   table is full (the new object is destroyed again). A live parent whose object was destroyed
  //   elsewhere logs "IndexTree: <root name>.<parent name> exists but gameObject is null" and
  //   creates nothing.
  // - DestroyNode: frees the node and its whole subtree of ids, then destroys the node's object (at
  //   the end of the frame). Nothing for an id that is not live.
  RAID CreateNode(RAID parentId, std::string_view name);
  RAID CreateNodeFromPrefab(RAID parentId, std::string_view name,
                            const engine::Ref<engine::Template>& prefab);
  void DestroyNode(RAID id);

  // ShortStringId shorthands.
  static const std::string& GetName(int32_t nameId);
  static int32_t GetNameId(std::string_view name);

 private:
  void ResetIndex();
  RAID Alloc();
  RAID InternalIndexObject(engine::GameObject* go);
  bool NeedsHead(int32_t nameId);
  void InternalLinkName(RAID id);
  RAID InternalMakeTree(engine::GameObject* go);
  void InternalInsertNewChild(RAID parentId, RAID childId, RAID hint = RAID::NULL_ID);
  void InternalFreeNode(RAID id);
  void FreeEntry(RAID id);
  RAID GetIdByName(RAID baseId, std::string_view name) const;
  RAID GetIdByPath(RAID rootId, std::string_view path) const;
  engine::GameObject* ParentObjectForCreate(RAID parentId) const;

  // Entries are looked up by index each time: any Alloc may grow the table and move them.
  Node& At(RAID id) { return m_Nodes[id.index()]; }
  const Node& At(RAID id) const { return m_Nodes[id.index()]; }

  RAID m_RootId;
  std::vector<Node> m_Nodes;  // the table is [0, m_Count); Build overwrites what lies beyond
  int32_t m_Count = 0;
  int32_t m_NodeCount = 0;
  // name id -> head of that name's chain, or -1. Indexed by name id, which ShortStringId hands out
  // densely: a lookup is one load, for 4 bytes per name id the process has registered at most.
  std::vector<RAID> m_NameId2Nodes;
  std::vector<uint16_t> m_FreeIndexStack;  // last freed on top
  // Scratch of InternalMakeTree, kept to avoid allocations per build.
  struct WalkEntry {
    engine::GameObject* go;
    RAID parentId;
    RAID hint;  // the previous sibling, once it is indexed
  };
  std::vector<WalkEntry> m_WalkStack;
  std::vector<RAID> m_Indexed;  // in indexing order
};

}  // namespace QZ::Framework::Hierarchy
