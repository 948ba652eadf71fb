-- The simple list from Lua, on "WndSimpleList" from the demo content (a vertical UIList of 400 x
-- 100 items in a 400 x 400 viewport: 5 windows), driven through List_Init and the data object's
-- listener; then the device services as scripts see them headless.
package.path = "../?.lua;" .. package.path
local t = require("testing")
local ResourceManager = QZ.Framework.ResourceManager
local UIManager = QZ.Framework.UIManager
local M = QZ.Framework.WndManipulator

local waitFor = t.waitFor

t.setUpUI()

local id = t.showWindow("WndSimpleList", "UI/Common/WndSimpleList.prefab")

local items = {}
for i = 1, 20 do items[i] = "item " .. (i - 1) end
local fills, refreshes, filled = {}, 0, {}
local data = M.List_Init(id, 0, "List", function() return #items end,
  function(index, wnd, refresh)
    if refresh then refreshes = refreshes + 1 else fills[#fills + 1] = index end
    filled[index] = wnd
    M.Text_SetTextAndGetSize(wnd, 0, "Label", items[index + 1])
  end)

t.case("List_Init fills the shown items and returns the data object", function()
  t.eq(data ~= nil, true, "a data object")
  t.eq(data.amount, 20, "its amount is the count provider's")
  t.eq(#fills, 5, "five windows filled")
  t.eq(fills[1], 0, "from index 0")
  t.eq(fills[5], 4, "to index 4")
  t.eq(M.List_Init(id, 0, "Nope", function() return 0 end, nil), nil, "no list there")
end)

t.case("changes announced on the listener reach the windows", function()
  fills = {}
  items[3] = "changed"
  data.listener:onDataChange(2)
  t.eq(#fills, 1, "one fill")
  t.eq(fills[1], 2, "of the changed item")
  fills = {}
  data.listener:onDataChange(20)  -- index = count: nothing
  t.eq(#fills, 0, "no fill at the count")
  table.remove(items, 1)
  data.listener:onDataDelete(0)
  t.eq(#fills, 5, "every shown item from the deleted index on filled again")
  t.eq(data.amount, 19, "the new count")
end)

t.case("the periodic refresh fills the shown items with refresh true", function()
  refreshes = 0
  M.List_SetRefreshInterval(id, 0, "List", 0.5)
  coroutine.wait(1.05)
  t.eq(refreshes, 10, "two refreshes of five items")
  M.List_SetRefreshInterval(id, 0, "List", 0)
  refreshes = 0
  coroutine.wait(1)
  t.eq(refreshes, 0, "stopped")
end)

t.case("BindData with a new provider resets; deleteAll resets", function()
  fills = {}
  local again = M.List_BindData(id, 0, "List", function() return 3 end)
  t.eq(again == data, true, "the same data object")
  t.eq(#fills, 3, "three fills")
  t.eq(data.amount, 3, "the new provider")
  data._amount = nil
  t.eq(data.amount, 0, "no provider: 0 items")
  t.eq(data._amount, false, "none set")
  data.listener:onDataDeleteAll()
  M.List_SetUniqueCheckGroup(id, 0, "List")
  local own = QZ.Framework.ListItemBase()
  t.eq(own.amount, 0, "a new data object has no items")
  own._amount = function() return 4 end
  t.eq(own.amount, 4, "until given a provider")
end)

t.case("destroying the window calls the listener's destroy callback once", function()
  local destroyed = 0
  data.listener:SetOnDestroy(function() destroyed = destroyed + 1 end)
  M.__Destroy(id)
  coroutine.step(1)
  t.eq(destroyed, 1, "called once")
  data.listener:onDataAdd(0)  -- the list is gone: harmless
end)

t.case("device services", function()
  Device.copyText = "clip"
  t.eq(Device.copyText, "clip", "clipboard")
  Device.targetFrameRate = 45
  t.eq(Device.targetFrameRate, 45, "frame-rate cap")
  Device.SetBrightness(0.5)
  t.eq(Screen.brightness, 0.5, "brightness kept")
  Device.OpenURL("https://example.test/a b?q='x'")
  local urls = Device.openedUrls
  t.eq(urls[#urls], "https://example.test/a b?q='x'", "recorded headless, intact")
  local weak = setmetatable({}, {__mode = "v"})
  weak[1] = {}
  Device.GarbageCollect()
  t.eq(weak[1], nil, "a full collection ran")
end)

print("simple_list_test: all cases passed")
