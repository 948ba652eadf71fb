-- The window manipulators from Lua, on "WndHello" from the demo content packed by qzpack: lookups
-- and their failures, changes read back through the same API, sibling order, components, and the
-- rect/transform rows with their out-parameters as extra results.
package.path = "../?.lua;" .. package.path
local t = require("testing")
local ResourceManager = QZ.Framework.ResourceManager
local UIManager = QZ.Framework.UIManager
local M = QZ.Framework.WndManipulator
local R = QZ.Framework.WndRectTransformManipulator
local T = QZ.Framework.WndTransformManipulator

local waitFor = t.waitFor

local function near(actual, expected, what)
  if math.abs(actual - expected) > 1e-3 then
    error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
  end
end

t.setUpUI()

local id = t.showWindow("WndHello", "WndHello")

-- A window id that was never handed out.
local dead = 4660

t.case("lookups: found by name, by path and from a node; missing ones give defaults", function()
  t.eq(M.HasChild(id, 0, "Label"), true, "a name at any depth")
  t.eq(M.HasChild(id, 0, "BtnClose/Label"), true, "a path")
  local btn = M.GetSubWnd(id, 0, "BtnClose")
  t.eq(M.HasChild(id, btn, "Label"), true, "from another node")
  t.eq(M.HasChild(id, btn, "Title"), false, "not below that node")
  local rows = {
    {"dead window", function() return M.Graphic_TryGetColor32(dead, 0, "Panel") end},
    {"missing child", function() return M.Graphic_TryGetColor32(id, 0, "Nope") end},
    {"missing component", function() return M.Graphic_TryGetColor32(id, 0, "") end},
    {"no slider", function() return M.Slider_TryGetValue(id, 0, "Panel") end},
    {"no label", function() return M.Text_GetPreferredSize(id, 0, "Panel", "x") end},
    {"rect of a dead window", function() return R.TryGetSizeDeltaXY(dead, 0, "Panel") end},
    {"rotation of a missing child", function() return T.TryGetLocalRotationZ(id, 0, "Nope") end},
  }
  for _, row in ipairs(rows) do
    local results = {row[2]()}
    t.eq(results[1], false, row[1] .. ": ok")
    for i = 2, #results do t.eq(results[i], 0, row[1] .. ": output " .. (i - 1)) end
  end
  t.eq(M.GetSubWnd(dead, 0, "Panel"), -1, "no node of a dead window")
  t.eq(M.PropertyObject_GetValue(id, 0, "Panel", "key"), "", "no property object")
  t.eq(M.GetChildShowState(id, 0, "Nope"), false, "a missing child is not shown")
  t.eq(M.GetChildShowState(id, 0, "Title"), true, "a child without UIWnd is shown")
end)

t.case("rows that raise give Lua errors", function()
  local raising = {
    {"ShowWindow", function() M.ShowWindow(dead) end, "WndManipulator.ShowWindow: WndBase is null. wndId: 4660"},
    {"CreateNode", function() M.CreateNode(dead, 0, "", "X") end, "WndBase is null"},
    {"DestroyNode", function() M.DestroyNode(dead, 0, "Panel") end, "WndBase is null"},
    {"SetSiblingIndex", function() M.SetSiblingIndex(dead, 0, 1) end, "no object at node 0"},
    {"GetSiblingIndex", function() M.GetSiblingIndex(id, 12345678) end, "no object at node 12345678"},
    {"SetChildAlpha", function() M.SetChildAlpha(id, 0, "Panel", 0.5) end, "never set"},
    {"a table as message parameter", function() M.SendMessageWithParam(id, 0, "", "X", {}) end,
     "bad argument #5"},
  }
  for _, row in ipairs(raising) do
    local err = t.raises(row[2])
    t.eq(err:find(row[3], 1, true) ~= nil, true, row[1] .. " raised '" .. err .. "'")
  end
  t.eq(M.HasChild(id, 0, "Panel"), true, "nothing was destroyed")
  M.SetChildAlpha(id, 0, "", 0.5)  -- the root has a canvas group
end)

t.case("colours, clamped and converted", function()
  M.Graphic_SetColor32(id, 0, "Panel", 300, -4, 128, 255)
  local ok, r, g, b, a = M.Graphic_TryGetColor32(id, 0, "Panel")
  t.eq(ok, true, "found")
  t.eq(table.concat({r, g, b, a}, ","), "255,0,128,255", "bytes")
  M.Graphic_SetColorFloat(id, 0, "Panel", 0.5, 2, -1, 0.25)
  ok, r, g, b, a = M.Graphic_TryGetColor32(id, 0, "Panel")
  t.eq(table.concat({r, g, b, a}, ","), "128,255,0,64", "floats as bytes")
  M.Graphic_SetColorFloat(id, 0, "Panel", 0 / 0, 0, 0, 1)  -- logs 参数错误, changes nothing
  local _, fr = M.Graphic_TryGetColorFloat(id, 0, "Panel")
  near(fr, 0.5, "red kept")
end)

t.case("text measured with and without keeping the text", function()
  local ok, w1, h1 = M.Text_GetPreferredSize(id, 0, "Title", "a much longer line of text")
  t.eq(ok, true, "measured")
  local _, w2 = M.Text_GetPreferredSize(id, 0, "Title", "ab")
  t.eq(w1 > w2, true, "longer is wider")
  local ok2, w3, h3 = M.Text_SetTextAndGetSize(id, 0, "Title", "a much longer line of text")
  t.eq(ok2, true, "set")
  near(w3, w1, "same width")
  near(h3, h1, "same height")
end)

t.case("sibling order counts from the end and clamps", function()
  local nodes = {}
  for i = 1, 3 do nodes[i] = M.CreateNode(id, 0, "Panel", "N" .. i) end
  t.eq(M.GetSiblingCount(id, nodes[1]), 3, "three siblings")
  local rows = {{1, 1}, {3, 3}, {2, 2}, {0, 1}, {4, 3}, {-5, 1}, {2147483647, 3}}
  for _, row in ipairs(rows) do
    M.SetSiblingIndex(id, nodes[1], row[1])
    t.eq(M.GetSiblingIndex(id, nodes[1]), row[2], "index " .. row[1])
  end
  for i = 1, 3 do M.DestroyNode(id, nodes[i], "") end
  t.eq(M.HasChild(id, 0, "N1"), false, "destroyed")
end)

t.case("components by name", function()
  local rows = {
    {"Panel", "Image", false}, {"Panel", "Button", false}, {"Panel", "Text", false},
    {"Panel", "LayoutElement", true}, {"Panel", "LayoutElement", false}, {"Title", "Mask", true},
  }
  for _, row in ipairs(rows) do
    t.eq(M.AddComponent(id, 0, row[1], row[2]), row[3], row[1] .. " + " .. row[2])
  end
  M.LayoutElement_IgnoreLayout(id, 0, "Panel")
  M.LayoutElement_RestoreLayout(id, 0, "Panel")
  M.SendMessage(id, 0, "Panel", "Nobody")  -- a warning, no error
end)

t.case("rect and transform rows", function()
  R.SetSizeDeltaXY(id, 0, "Title", 10, 20)
  R.SetSizeDeltaX(id, 0, "Title", 50)
  local ok, v = R.TryGetSizeDelta(id, 0, "Title")
  t.eq(ok, true, "found")
  t.eq(v.x .. "," .. v.y, "50,20", "x set, y kept")
  local _, x, y = R.TryGetSizeDeltaXY(id, 0, "Title")
  t.eq(x .. "," .. y, "50,20", "the XY form")
  R.SetPivot(id, 0, "Title", Vector2(0.25, 0.75))
  local _, pivot = R.TryGetPivot(id, 0, "Title")
  t.eq(pivot.x .. "," .. pivot.y, "0.25,0.75", "pivot")
  t.eq(R.TryGetAnchoredPositionXY, nil, "no XY reading form of the anchored position")

  T.SetLocalScale(id, 0, "Title", Vector2(2, 3), true)
  local _, sx, sy = T.TryGetScaleXY(id, 0, "Title", true)
  t.eq(sx .. "," .. sy, "2,3", "local scale")
  T.SetPositionXY(id, 0, "Title", 5, 6, true)
  local okp, p, extra = T.TryGetPositionXY(id, 0, "Title", true)
  t.eq(okp, true, "position")
  t.eq(p.x .. "," .. p.y, "5,6", "one 2-D output")
  t.eq(extra, nil, "and nothing after it")
  T.SetLocalRotationZ(id, 0, "Title", -30)
  local _, angle = T.TryGetLocalRotationZ(id, 0, "Title")
  near(angle, 330, "-30 reads 330")
end)
