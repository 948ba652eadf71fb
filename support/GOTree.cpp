#include "support/GOTree.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "support/ShortStringId.h"

namespace QZ::Framework::Hierarchy {

// ---------------------------------------------------------------------------------------------
// [SECTION] Building and resetting
// ---------------------------------------------------------------------------------------------
GOTree::GOTree() { m_Nodes.reserve(INITIAL_CAPACITY); }

void GOTree::Build(engine::GameObject* go) {
  if (!go || go->destroyed()) {
    Reset();
    engine::Debug::LogError("IndexTree: root is null");
    return;
  }
  if (!go->activeSelf()) {
    Reset();
    engine::Debug::LogError("IndexTree: root is not active", go);
    return;
  }
  // The previous build's entries are overwritten in place as the new ones are allocated, instead of
  // being destroyed in a pass of their own first; whatever the new tree does not reach goes after.
  ResetIndex();
  m_RootId = InternalMakeTree(go);
  m_Nodes.resize(static_cast<std::size_t>(m_Count));
}

void GOTree::Reset() {
  m_Nodes.clear();
  ResetIndex();
}

void GOTree::ResetIndex() {
  m_Count = 0;
  m_NodeCount = 0;
  m_NameId2Nodes.clear();
  m_FreeIndexStack.clear();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Allocation and indexing
// ---------------------------------------------------------------------------------------------
// The helpers of the walk are forced inline: Build spends a handful of nanoseconds per object, and
// a call per helper would be a good share of that.
[[gnu::always_inline]] inline RAID GOTree::Alloc() {
  if (!m_FreeIndexStack.empty()) {
    const uint16_t i = m_FreeIndexStack.back();
    m_FreeIndexStack.pop_back();
    return m_Nodes[i].id;  // freed entries already carry their next version
  }
  if (m_Count >= MAX_ENTRIES) return RAID::NULL_ID;
  const RAID id(static_cast<uint16_t>(m_Count), 0);
  if (static_cast<std::size_t>(m_Count) < m_Nodes.size()) {
    // An entry left by the previous build: its links go, but what it knew of its object stays
    // (handle, instance id, name id). A rebuild of the same tree usually puts the same object
    // here, and then neither the handle nor the name id needs to be made again.
    Node& reused = m_Nodes[static_cast<std::size_t>(m_Count)];
    reused.parentId = reused.prevId = reused.nextId = reused.childId = RAID();
    reused.prevSameNodeId = reused.nextSameNodeId = RAID();
    reused.childCount = 0;
  } else {
    // Growth by four: a first build of a large tree moves its nodes a few times, not a dozen.
    if (m_Nodes.size() == m_Nodes.capacity())
      m_Nodes.reserve(std::min<std::size_t>(m_Nodes.capacity() * 4, MAX_ENTRIES));
    m_Nodes.emplace_back();
  }
  m_Nodes[static_cast<std::size_t>(m_Count++)].id = id;
  return id;
}

// Whether this tree has no head for the name yet; makes room for the name id in the lookup table.
[[gnu::always_inline]] inline bool GOTree::NeedsHead(int32_t nameId) {
  const auto i = static_cast<std::size_t>(nameId);
  if (i >= m_NameId2Nodes.size()) m_NameId2Nodes.resize(i + 1, RAID::NULL_ID);
  return m_NameId2Nodes[i].IsNull();
}

// Allocates the object's node, and right after it the head of its name when this tree has none
// yet. Linking the node into its name's chain is left to InternalLinkName.
[[gnu::always_inline]] inline RAID GOTree::InternalIndexObject(engine::GameObject* go) {
  // Two positions cover the node and a head; only when fewer are left does the name decide.
  const std::size_t room =
      m_FreeIndexStack.size() + static_cast<std::size_t>(MAX_ENTRIES - m_Count);
  if (room < 2 && (room == 0 || NeedsHead(ShortStringId::Get(go->name())))) {
    engine::Debug::LogError("IndexTree: node table is full", go);
    return RAID::NULL_ID;
  }
  const RAID id = Alloc();
  ++m_NodeCount;
  Node& node = At(id);
  if (node.instanceId != go->GetInstanceID() || node.nameVersion != go->nameVersion()) {
    // Instance ids are never reused, so a match means this very object, with its handle set.
    node.nameId = ShortStringId::Get(go->name());
    node.gameObject = go;
    node.instanceId = go->GetInstanceID();
    node.nameVersion = go->nameVersion();
  }
  const int32_t nameId = node.nameId;
  if (NeedsHead(nameId)) {
    const RAID head = Alloc();  // may move the table: `node` is not used after this
    Node& h = At(head);         // a head stands for a name, not an object
    h.gameObject.reset();
    h.instanceId = 0;
    h.nameId = 0;
    m_NameId2Nodes[static_cast<std::size_t>(nameId)] = head;
  }
  return id;
}

// The node goes first in its name's chain, right behind the head.
[[gnu::always_inline]] inline void GOTree::InternalLinkName(RAID id) {
  const RAID head = m_NameId2Nodes[static_cast<std::size_t>(At(id).nameId)];
  const RAID first =
      At(head).nextSameNodeId;  // -1 for a new head, or once every node of the name was destroyed
  At(head).nextSameNodeId = id;
  Node& node = At(id);
  node.prevSameNodeId = head;
  node.nextSameNodeId = first;
  if (!first.IsNull()) At(first).prevSameNodeId = id;
}

// `hint`, when set, is a child of the parent inserted earlier; every child before it has a name id
// no greater than its own, so the search may start there when its name id is no greater than the
// new child's.
[[gnu::always_inline]] inline void GOTree::InternalInsertNewChild(RAID parentId, RAID childId,
                                                                  RAID hint) {
  Node& parent = At(parentId);
  Node& child = At(childId);
  child.parentId = parentId;
  ++parent.childCount;
  RAID prev = RAID::NULL_ID;
  RAID next = parent.childId;
  if (!hint.IsNull() && At(hint).nameId <= child.nameId) {
    prev = hint;
    next = At(hint).nextId;
  }
  while (!next.IsNull() && At(next).nameId <= child.nameId) {
    prev = next;
    next = At(next).nextId;
  }
  child.prevId = prev;
  child.nextId = next;
  if (prev.IsNull()) {
    parent.childId = childId;
  } else {
    At(prev).nextId = childId;
  }
  if (!next.IsNull()) At(next).prevId = childId;
}

// Pre-order over the objects with an explicit stack, so that content depth cannot exhaust the call
// stack. Each object is inserted into its parent's child list as soon as it is indexed; siblings
// come in sibling order, and each tells the next one (pushed right below it) where it went, so the
// next one's place is searched from there rather than from the first child.
//
// The name chains are linked in a second pass, in the same order: done inline, their dependent
// loads (name id, head, previous first) would stall the walk at every object.
RAID GOTree::InternalMakeTree(engine::GameObject* go) {
  m_Indexed.clear();
  m_WalkStack.clear();
  m_WalkStack.push_back({go, RAID::NULL_ID, RAID::NULL_ID});
  while (!m_WalkStack.empty()) {
    // Field by field, not as a copy of the entry: the copy reads parentId and hint as one word, and
    // hint was just written on its own, which a load that wide cannot take from the store buffer.
    const WalkEntry& top = m_WalkStack.back();
    engine::GameObject* const go = top.go;
    const RAID parentId = top.parentId;
    const RAID hint = top.hint;
    m_WalkStack.pop_back();
    const RAID id = InternalIndexObject(go);
    if (id.IsNull()) break;  // the table is full: what is indexed so far stays
    m_Indexed.push_back(id);
    if (!parentId.IsNull()) {
      InternalInsertNewChild(parentId, id, hint);
      if (!m_WalkStack.empty() && m_WalkStack.back().parentId == parentId)
        m_WalkStack.back().hint = id;
    }
    const auto& children = go->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if ((*it)->activeSelf()) m_WalkStack.push_back({it->get(), id, RAID::NULL_ID});
  }
  m_WalkStack.clear();
  for (const RAID id : m_Indexed) InternalLinkName(id);
  return m_Indexed.empty() ? RAID() : m_Indexed.front();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Lookups
// ---------------------------------------------------------------------------------------------
bool GOTree::IsExist(RAID id) const {
  if (id.IsNull() || id.index() >= m_Count) return false;
  const Node& node = At(id);
  return node.id == id && !node.prevSameNodeId.IsNull();
}

engine::GameObject* GOTree::GetGameObject(RAID id) const {
  return IsExist(id) ? At(id).gameObject.get() : nullptr;
}

RAID GOTree::GetId(RAID rootId, std::string_view nameOrPath) const {
  if (!IsExist(rootId)) return RAID::NULL_ID;
  if (nameOrPath.empty()) return rootId;
  if (nameOrPath.find('/') == std::string_view::npos) return GetIdByName(rootId, nameOrPath);
  return GetIdByPath(rootId, nameOrPath);
}

RAID GOTree::GetIdByName(RAID baseId, std::string_view name) const {
  const auto nameId = static_cast<std::size_t>(ShortStringId::Get(name));
  if (nameId >= m_NameId2Nodes.size() || m_NameId2Nodes[nameId].IsNull()) return RAID::NULL_ID;
  for (RAID n = At(m_NameId2Nodes[nameId]).nextSameNodeId; !n.IsNull(); n = At(n).nextSameNodeId) {
    for (RAID p = At(n).parentId; !p.IsNull(); p = At(p).parentId)
      if (p == baseId) return n;
  }
  return RAID::NULL_ID;
}

// Segments are taken from the path one at a time, so nothing is allocated for the split, and a
// segment's name is only registered once the walk reaches it.
RAID GOTree::GetIdByPath(RAID rootId, std::string_view path) const {
  RAID current = rootId;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = path.find('/', begin);
    const std::string_view segment =
        path.substr(begin, end == std::string_view::npos ? end : end - begin);
    RAID child = At(current).childId;
    if (child.IsNull()) return RAID::NULL_ID;
    const int32_t nameId = ShortStringId::Get(segment);
    while (!child.IsNull() && At(child).nameId < nameId) child = At(child).nextId;
    if (child.IsNull() || At(child).nameId != nameId) return RAID::NULL_ID;
    current = child;
    if (end == std::string_view::npos) return current;
    begin = end + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Creating and destroying nodes
// ---------------------------------------------------------------------------------------------
engine::GameObject* GOTree::ParentObjectForCreate(RAID parentId) const {
  if (!IsExist(parentId)) return nullptr;
  engine::GameObject* parent = At(parentId).gameObject.get();
  if (!parent) {
    const std::string& rootName = IsExist(m_RootId) ? GetName(At(m_RootId).nameId) : GetName(0);
    engine::Debug::LogError("IndexTree: " + rootName + "." + GetName(At(parentId).nameId) +
                            " exists but gameObject is null");
  }
  return parent;
}

RAID GOTree::CreateNode(RAID parentId, std::string_view name) {
  engine::GameObject* parent = ParentObjectForCreate(parentId);
  if (!parent) return RAID::NULL_ID;
  engine::GameObject* go = engine::GameObject::Create(std::string(name), parent->transform());
  const RAID id = InternalMakeTree(go);
  if (id.IsNull()) {
    engine::Destroy(go);
    return RAID::NULL_ID;
  }
  InternalInsertNewChild(parentId, id);
  return id;
}

RAID GOTree::CreateNodeFromPrefab(RAID parentId, std::string_view name,
                                  const engine::Ref<engine::Template>& prefab) {
  engine::GameObject* parent = ParentObjectForCreate(parentId);
  if (!parent || !prefab) return RAID::NULL_ID;
  // Instantiating straight under the parent places the instance by the template's local values,
  // which is what "without keeping world position" asks for.
  engine::GameObject* go = engine::Instantiate(prefab.get(), parent->transform());
  if (!go) return RAID::NULL_ID;
  go->set_name(std::string(name));
  const RAID id = InternalMakeTree(go);
  if (id.IsNull()) {
    engine::Destroy(go);
    return RAID::NULL_ID;
  }
  InternalInsertNewChild(parentId, id);
  return id;
}

void GOTree::DestroyNode(RAID id) {
  if (!IsExist(id)) return;
  const engine::Ref<engine::GameObject> go = At(id).gameObject;

  const RAID parentId = At(id).parentId;
  if (!parentId.IsNull()) {
    Node& parent = At(parentId);
    const Node& node = At(id);
    --parent.childCount;
    if (parent.childId == node.id) {
      parent.childId = node.nextId;
      if (!node.nextId.IsNull()) At(node.nextId).prevId = RAID::NULL_ID;
    } else {
      At(node.prevId).nextId = node.nextId;
      if (!node.nextId.IsNull()) At(node.nextId).prevId = node.prevId;
    }
  }
  InternalFreeNode(id);
  if (go) engine::Destroy(go);
}

// Children before their parent, in child-list order, walking the links themselves: no recursion
// and no stack, however deep the subtree.
void GOTree::InternalFreeNode(RAID id) {
  RAID current = id;
  while (!At(current).childId.IsNull()) current = At(current).childId;
  while (true) {
    const RAID next = At(current).nextId;
    const RAID parent = At(current).parentId;
    FreeEntry(current);
    if (current == id) return;
    if (next.IsNull()) {
      current = parent;  // every child of it is free now
    } else {
      current = next;
      while (!At(current).childId.IsNull()) current = At(current).childId;
    }
  }
}

void GOTree::FreeEntry(RAID id) {
  Node& node = At(id);
  if (!node.prevSameNodeId.IsNull()) At(node.prevSameNodeId).nextSameNodeId = node.nextSameNodeId;
  if (!node.nextSameNodeId.IsNull()) At(node.nextSameNodeId).prevSameNodeId = node.prevSameNodeId;
  m_FreeIndexStack.push_back(id.index());
  --m_NodeCount;
  node = Node{};
  node.id = RAID(id.index(), static_cast<uint16_t>(id.version() + 1));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Names
// ---------------------------------------------------------------------------------------------
const std::string& GOTree::GetName(int32_t nameId) { return ShortStringId::Get(nameId); }

int32_t GOTree::GetNameId(std::string_view name) { return ShortStringId::Get(name); }

}  // namespace QZ::Framework::Hierarchy
