/*
 * Turns shared skeleton data into a poseable copy and then into triangles. The setup methods copy
 * local values from the data into bones and slots, UpdateWorldTransform folds those local values
 * down the parent chain into matrices, and BuildMesh pushes each slot's attachment through its
 * bone's matrix. World values are plain stored results: a changed local pose stays invisible to
 * BuildMesh until UpdateWorldTransform has run. Bones and slots hold raw pointers into the data,
 * which stay valid because the skeleton shares its ownership.
 */
#include "engine/anim/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::anim {

Rect SkeletonMesh::Bounds() const {
  if (vertices.empty()) return {};
  // Starting from the first vertex rather than from zero keeps the origin out of the box: x values
  // 5 to 8 give a width of 3, not 8.
  float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
  for (const SkeletonVertex& v : vertices) {
    x0 = std::min(x0, v.position.x);
    x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y);
    y1 = std::max(y1, v.position.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// `data` is dereferenced at once, so it must not be null. The setup pose has to be copied before
// the first world update, which reads the local values.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  bones_.resize(data_->bones().size());
  for (std::size_t i = 0; i < bones_.size(); ++i) bones_[i].data = &data_->bones()[i];
  slots_.resize(data_->slots().size());
  for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].data = &data_->slots()[i];
  SetToSetupPose();
  UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
  for (Bone& b : bones_)
    if (b.data->name == name) return &b;
  return nullptr;
}

Slot* Skeleton::FindSlot(std::string_view name) {
  for (Slot& s : slots_)
    if (s.data->name == name) return &s;
  return nullptr;
}

// The slot is looked up first, so an unknown slot gives false even when the empty name asks for no
// attachment.
bool Skeleton::SetAttachment(std::string_view slot, std::string_view attachment) {
  Slot* s = FindSlot(slot);
  if (!s) return false;
  if (attachment.empty()) {
    s->attachment = nullptr;
    return true;
  }
  const AttachmentData* a = s->data->FindAttachment(attachment);
  if (!a) return false;
  s->attachment = a;
  return true;
}

// Restores local values, slot colours and attachments only; the world matrices keep the old pose
// until UpdateWorldTransform, and the skeleton's own colour is left as it is.
void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& b : bones_) {
    b.x = b.data->x;
    b.y = b.data->y;
    b.rotation = b.data->rotation;
    b.scaleX = b.data->scaleX;
    b.scaleY = b.data->scaleY;
  }
}

void Skeleton::SetSlotsToSetupPose() {
  for (Slot& s : slots_) {
    s.color = s.data->color;
    s.attachment =
        s.data->attachment.empty() ? nullptr : s.data->FindAttachment(s.data->attachment);
  }
}

void Skeleton::UpdateWorldTransform() {
  constexpr float kRadians = std::numbers::pi_v<float> / 180;
  // Parents come before their children, so one pass in order suffices.
  for (Bone& bone : bones_) {
    const float r = bone.rotation * kRadians;
    const float cs = std::cos(r), sn = std::sin(r);
    // Local matrix: scale first, then rotation. With rotation 90, scaleX 2 and scaleY 1 it is [0
    // -1; 2 0], so the local point (1, 0) lands on (0, 2).
    const float la = cs * bone.scaleX, lb = -sn * bone.scaleY;
    const float lc = sn * bone.scaleX, ld = cs * bone.scaleY;
    if (bone.data->parent < 0) {
      bone.a = la;
      bone.b = lb;
      bone.c = lc;
      bone.d = ld;
      bone.worldX = bone.x;
      bone.worldY = bone.y;
      continue;
    }
    // The parent's matrix already holds this pass's values. It carries the child's origin and is
    // multiplied from the left, so a parent's scale and rotation act on the child's whole local
    // transform.
    const Bone& p = bones_[static_cast<std::size_t>(bone.data->parent)];
    bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
    bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
    bone.a = p.a * la + p.b * lc;
    bone.b = p.a * lb + p.b * ld;
    bone.c = p.c * la + p.d * lc;
    bone.d = p.c * lb + p.d * ld;
  }
}

namespace {
Color Multiply(Color l, Color r) { return {l.r * r.r, l.g * r.g, l.b * r.b, l.a * r.a}; }
}  // namespace

void Skeleton::BuildMesh(SkeletonMesh& out, float scale) const {
  constexpr float kRadians = std::numbers::pi_v<float> / 180;
  for (const Slot& slot : slots_) {
    const AttachmentData* att = slot.attachment;
    if (!att) continue;
    const Bone& bone = bones_[static_cast<std::size_t>(slot.data->bone)];
    const Color color = Multiply(Multiply(color_, slot.color), att->color);
    // Indices count from the first vertex of this attachment, since `out` may already hold others.
    // With 4 vertices present, a quad gets 4, 5, 6, 6, 7, 4.
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    auto emit = [&](Vector2 local, Vector2 uv) {
      const Vector2 p = bone.LocalToWorld(local);
      out.vertices.push_back({{p.x * scale, p.y * scale}, uv, color});
    };
    if (att->kind == AttachmentKind::Region) {
      const float r = att->rotation * kRadians;
      const float cs = std::cos(r), sn = std::sin(r);
      // The corners lie around the region's centre, so it turns and scales about its own middle
      // before att->x and att->y move it and the bone's matrix is applied.
      const float hw = att->width * att->scaleX / 2, hh = att->height * att->scaleY / 2;
      // Bottom-left, top-left, top-right, bottom-right, as the UI's quads.
      const Vector2 corners[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
      const Vector2 uvs[4] = {{att->uv[0], att->uv[1]},
                              {att->uv[0], att->uv[3]},
                              {att->uv[2], att->uv[3]},
                              {att->uv[2], att->uv[1]}};
      for (int i = 0; i < 4; ++i) {
        const Vector2 c = corners[i];
        emit({att->x + cs * c.x - sn * c.y, att->y + sn * c.x + cs * c.y}, uvs[i]);
      }
      for (uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) out.indices.push_back(base + i);
    } else {
      // Reads uvs by the vertex index, so both lists must be equally long; the parser refuses a
      // mesh where they differ.
      for (std::size_t i = 0; i < att->vertices.size(); ++i) emit(att->vertices[i], att->uvs[i]);
      for (uint32_t i : att->triangles) out.indices.push_back(base + i);
    }
  }
}

}  // namespace engine::anim
