-- Window callbacks as scripts see them, without content: a template that cannot load must close the
-- waiting indicator it opened and raise no callback. Dead ids are script errors. (Loads fail here:
-- there is no content and the editor-mode loader has no function; the failure arrives a few frames
-- later, hence the waits.)
local t = require("testing")
local UIManager = QZ.Framework.UIManager
local WndInstanceManager = QZ.Framework.WndInstanceManager
local WndManipulator = QZ.Framework.WndManipulator

local events = {}
local function record(what) return function() events[#events + 1] = what end end
local function count(what)
  local n = 0
  for _, e in ipairs(events) do if e == what then n = n + 1 end end
  return n
end

UIManager.openWaitingProcess = function(name) events[#events + 1] = "open " .. name end
UIManager.closeWaitingProcess = function(name) events[#events + 1] = "close " .. name end

t.case("a failed load closes the waiting it opened and returns to declared", function()
  local id = UIManager.LoadWnd("WndLuaBag", "UI/WndLuaMissing", record("init"), record("destroy"), record("show"),
                               record("hide"))
  t.eq(id ~= -1, true, "declared")
  WndManipulator.ShowWindow(id)
  WndManipulator.ShowWindow(id)  -- still loading: no second load
  coroutine.wait(0.5)
  t.eq(count("open WndLuaBag"), 1, "one wait opened")
  t.eq(count("close WndLuaBag"), 1, "and closed")
  t.eq(count("init") + count("show") + count("hide") + count("destroy"), 0, "no callback")
  t.eq(WndManipulator.GetSubWnd(id, 0, ""), -1, "not loaded")
  -- The next show tries again; the failed template now fails at once, so no wait opens.
  WndManipulator.ShowWindow(id)
  coroutine.wait(0.5)
  t.eq(count("open WndLuaBag"), count("close WndLuaBag"), "every wait closed")
  t.eq(count("init") + count("show"), 0, "still no callback")
end)

t.case("nil callbacks are no callbacks, hiding while loading raises nothing", function()
  events = {}
  local id = UIManager.LoadWnd("WndLuaNil", "UI/WndLuaNil", nil, nil, nil, nil)
  WndManipulator.ShowWindow(id)
  WndManipulator.HideWindow(id)
  coroutine.wait(0.5)
  t.eq(count("open WndLuaNil"), 1, "waiting opened")
  t.eq(count("close WndLuaNil"), 1, "waiting closed")
  t.eq(#events, 2, "nothing else")
end)

t.case("instance windows wait under their path", function()
  events = {}
  local id = WndInstanceManager.New():LoadWnd("UI/WndLuaTip", record("tip.init"))
  WndManipulator.ShowWindow(id)
  coroutine.wait(0.5)
  t.eq(count("open UI/WndLuaTip"), 1, "opened by path")
  t.eq(count("close UI/WndLuaTip"), 1, "closed by path")
  t.eq(count("tip.init"), 0, "no init without an instance")
end)

t.case("a freed window is gone for good", function()
  events = {}
  local id = UIManager.LoadWnd("WndLuaFreed", "UI/WndLuaFreed", record("init"), nil, record("show"), nil)
  WndManipulator.ShowWindow(id)
  WndManipulator.__Destroy(id)   -- during the load: the late result is discarded
  WndManipulator.__Destroy(id)   -- a dead id: nothing
  coroutine.wait(0.5)
  t.eq(count("close WndLuaFreed"), 1, "the wait it opened still closes")
  t.eq(count("init") + count("show"), 0, "no callback")
  local err = t.raises(function() WndManipulator.ShowWindow(id) end)
  t.eq(err:find("WndBase is null. wndId: " .. id, 1, true) ~= nil, true, "ShowWindow on a dead id: " .. err)
  err = t.raises(function() WndManipulator.HideWindow(id) end)
  t.eq(err:find("HideWindow", 1, true) ~= nil, true, "HideWindow on a dead id")
  t.eq(WndManipulator.GetSubWnd(id, 0, ""), -1, "GetSubWnd on a dead id")
  t.eq(UIManager.LoadWnd("WndLuaFreed", "UI/WndLuaFreed"), -1, "the name stays taken")
end)

UIManager.openWaitingProcess = nil
UIManager.closeWaitingProcess = nil
