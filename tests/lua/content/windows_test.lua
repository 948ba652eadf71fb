-- Windows from real content, as the game's scripts use them: the demo content (packed by qzpack
-- for this test run) is set up, the UI manager initialised, and "WndHello" declared, shown, hidden
-- and shown again through the script API, with its callbacks counted.
package.path = "../?.lua;" .. package.path
local t = require("testing")
local ResourceManager = QZ.Framework.ResourceManager
local UIManager = QZ.Framework.UIManager
local WndManipulator = QZ.Framework.WndManipulator

-- Container reads settle between simulated frames, so a load takes a fixed number of frames.
local waitFor = t.waitFor

ResourceManager.isEditor = false  -- content comes from the containers, as in a game
local ready, uiReady = false, false
ResourceManager.Initialize(function() ready = true end)
waitFor(function() return ready end, "the resource manager")
UIManager.Init(function() uiReady = true end)
waitFor(function() return uiReady end, "the UI manager")

local calls = {}
local function record(what) return function() calls[#calls + 1] = what end end

t.case("a declared window loads on first show and raises init, then show", function()
  local id = UIManager.LoadWnd("WndHello", "WndHello", record("init"), record("destroy"), record("show"),
                               record("hide"))
  t.eq(id ~= -1, true, "declared")
  t.eq(#calls, 0, "nothing before the first show")
  WndManipulator.ShowWindow(id)
  waitFor(function() return #calls >= 2 end, "the window")
  t.eq(table.concat(calls, " "), "init show")
  t.eq(WndManipulator.GetSubWnd(id, 0, "Title") ~= -1, true, "its children are indexed")

  WndManipulator.HideWindow(id)
  coroutine.step(1)
  WndManipulator.ShowWindow(id)
  coroutine.step(1)
  t.eq(table.concat(calls, " "), "init show hide show", "loaded once, shown and hidden since")
  t.eq(UIManager.LoadWnd("WndHello", "WndHello"), -1, "the name is taken")
end)
