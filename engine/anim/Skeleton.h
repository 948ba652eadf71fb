#pragma once
// Skeleton: one posed instance of skeleton data (bones, slots, a colour), and the vertices it
// draws.
//
// - Bones carry their local pose (what animations write) and, after UpdateWorldTransform, their
//   transform in the skeleton's space (pixels, y up). Call it after every change of the local
//   pose and before reading world values or building the mesh.
// - Slots show one attachment of their own (by name) or none, tinted by the slot colour; the
//   skeleton colour tints everything (the map's tint goes here).
// - BuildMesh appends the shown attachments in slot order: region quads and mesh triangles, each
//   vertex at skeleton position × `scale` (a renderer passes 1 / pixels per unit), colour
//   skeleton × slot × attachment.
// The skeleton keeps its data alive.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/SkeletonData.h"

namespace engine::anim {

struct Bone {
  const BoneData* data = nullptr;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose
  // Skeleton-space transform: [a b; c d] and the origin (worldX, worldY).
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  Vector2 LocalToWorld(Vector2 p) const {
    return {a * p.x + b * p.y + worldX, c * p.x + d * p.y + worldY};
  }
};

struct Slot {
  const SlotData* data = nullptr;
  const AttachmentData* attachment = nullptr;
  Color color = Color::white();
};

struct SkeletonVertex {
  Vector2 position;
  Vector2 uv;
  Color color;
};

struct SkeletonMesh {
  std::vector<SkeletonVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  // The box around every vertex; empty at (0, 0) without vertices.
  Rect Bounds() const;
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& data() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& sharedData() const { return data_; }
  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  Bone* FindBone(std::string_view name);
  Slot* FindSlot(std::string_view name);

  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }

  // Shows `attachment` (empty: none) in the slot; false, nothing changed, when the slot or the
  // attachment does not exist.
  bool SetAttachment(std::string_view slot, std::string_view attachment);

  void SetToSetupPose();
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  void UpdateWorldTransform();

  void BuildMesh(SkeletonMesh& out, float scale = 1) const;

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  Color color_ = Color::white();
};

}  // namespace engine::anim
