-- The scroll list from Lua, on "WndList" from the demo content packed by qzpack (a grid list of
-- 400 x 100 items in a 400 x 400 viewport): the proxy from ScrollList_Setup, windows only for the
-- rows around the view, scripted scrolls with their callbacks, the focus index, insertions and
-- removals without a rebuild, the errors scripts see, and the destroy callback.
package.path = "../?.lua;" .. package.path
local t = require("testing")
local ResourceManager = QZ.Framework.ResourceManager
local UIManager = QZ.Framework.UIManager
local M = QZ.Framework.WndManipulator
local Proxy = QZ.Framework.UIScrollListProxy

local waitFor = t.waitFor

t.setUpUI()

local id = t.showWindow("WndList", "WndList")

-- What each item window was last filled with: wndId -> item index.
local filled = {}
local proxy = M.ScrollList_Setup(id, 0, "List", function(index, wnd, flag)
  t.eq(flag, false, "the show flag")
  filled[wnd] = index
  M.Text_SetTextAndGetSize(wnd, 0, "Label", "item " .. index)
end)

local function range()
  local s, e = proxy:GetMaxRange()
  return s, e
end

t.case("set-up gives the proxy; a missing list gives none", function()
  t.eq(proxy ~= nil, true, "a proxy")
  t.eq(M.ScrollList_GetProxy(id, 0, "List") == proxy, true, "the same proxy")
  t.eq(M.ScrollList_GetProxy(id, 0, "Nope"), nil, "no list there")
  local ok, index = M.ScrollList_TryGetFocusIndex(id, 0, "Nope", {x = 0.5, y = 0.5})
  t.eq(ok, false, "no focus without a list")
  t.eq(index, 0, "and index 0")
end)

t.case("100,000 items: windows for the rows around the view only", function()
  for _ = 1, 100000 do proxy:Add(0) end
  coroutine.step(1)
  local s, e = range()
  t.eq(s, 0, "range start")
  t.eq(e, 5, "range end: four rows in view and the next")
  t.eq(proxy:GetWndBase(50000), -1, "an item far away has no window")
  local wnd = proxy:GetWndBase(2)
  t.eq(filled[wnd], 2, "item 2's window shows item 2")
end)

t.case("a scripted scroll reaches its item, then calls back", function()
  local done = 0
  M.ScrollList_ScrollTo(id, 0, "List", 50000, 0.3, function() done = done + 1 end)
  waitFor(function() return done == 1 end, "the scroll")
  coroutine.step(1)  -- the windows follow the content in the next frame's layout
  local s, e = range()
  t.eq(s <= 50000 and 50000 < e, true, "item 50000 in range " .. s .. ".." .. e)
  t.eq(filled[proxy:GetWndBase(50000)], 50000, "its window shows it")
  local ok, index = M.ScrollList_TryGetFocusIndex(id, 0, "List", {x = 0.5, y = 0.5})
  t.eq(ok, true, "focus found")
  t.eq(index, 50000, "the item at the viewport's centre")
  done = 0
  M.ScrollList_ScrollToAlignment(id, 0, "List", 99999, 0, {x = 0.5, y = 0}, {x = 0.5, y = 0},
    function() done = done + 1 end)
  coroutine.step(1)
  t.eq(done, 1, "easing 0 arrives on the next frame")
  coroutine.step(1)
  local _, last = range()
  t.eq(last, 100000, "the end of the list in range")
end)

t.case("insertions and removals apply without a rebuild", function()
  M.ScrollList_ScrollTo(id, 0, "List", 10, 0, nil)
  coroutine.step(2)
  local s, e = range()
  local wnd = proxy:GetWndBase(s + 1)
  proxy:Insert(0, 0)
  coroutine.step(1)
  t.eq(proxy:GetWndBase(s + 2), wnd, "the window moved with its item")
  proxy:RemoveAt(0)
  coroutine.step(1)
  t.eq(proxy:GetWndBase(s + 1), wnd, "and back")
  for k = s, e - 1 do
    local w = proxy:GetWndBase(k)
    if w ~= -1 then t.eq(filled[w], k, "window of item " .. k) end
  end
  proxy:ChangeAt(s + 1)
  t.eq(filled[wnd], s + 1, "ChangeAt shows the item again")
end)

t.case("errors scripts see", function()
  local rows = {
    {"a proxy of one's own", function() return Proxy() end, "不允许调用无参Proxy构造函数"},
    {"an unsupported operation", function() proxy:AddEmpty(1) end, "当前列表类型不支持添加空元素"},
    {"a template that does not exist", function() proxy:Add(3) end, "prefabIndex 3"},
    {"a template change on a grid", function() proxy:ChangeAt(0, 0) end, "指定预制件并更换元素"},
  }
  for _, row in ipairs(rows) do
    local err = t.raises(row[2])
    t.eq(err:find(row[3], 1, true) ~= nil, true, row[1] .. " raised '" .. err .. "'")
  end
end)

t.case("with the appearance animation on, new windows pop in one after the other", function()
  proxy:RemoveAll()
  coroutine.step(1)
  M.ScrollList_SetAnimationEnable(id, 0, "List", true)
  for _ = 1, 3 do proxy:Add(0) end
  coroutine.step(1)
  local T = QZ.Framework.WndTransformManipulator
  local function scale(k)
    local _, x = T.TryGetScaleXY(proxy:GetWndBase(k), 0, "Label", true)
    return x
  end
  -- Each window shows the clip's first pose when it appears; they start 0.05 s apart.
  t.eq(scale(2), 0, "the last window waits at the first pose")
  waitFor(function() return scale(0) == 1 and scale(1) == 1 and scale(2) == 1 end,
          "every window played its clip to the end", 60)
  M.ScrollList_SetAnimationEnable(id, 0, "List", false)
end)

t.case("RemoveAll empties the range; destroying the window calls back", function()
  proxy:RemoveAll()
  coroutine.step(1)
  local s, e = range()
  t.eq(s, 0, "start")
  t.eq(e, 0, "end")
  local destroyed = 0
  proxy:SetOnDestroy(function() destroyed = destroyed + 1 end)
  M.__Destroy(id)
  coroutine.step(1)
  t.eq(destroyed, 1, "the destroy callback ran once")
  t.eq(proxy:GetWndBase(0), -1, "the proxy outlives its list harmlessly")
end)

print("scroll_list_test: all cases passed")
