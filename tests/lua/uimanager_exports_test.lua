-- UIManager and WndInstanceManager as scripts see them: declaring windows, the waiting hooks.
local t = require("testing")
local UIManager = QZ.Framework.UIManager
local WndInstanceManager = QZ.Framework.WndInstanceManager

t.case("LoadWnd declares a top window once per name", function()
  local shown = 0
  local id = UIManager.LoadWnd("UimgrBag", "UI/UimgrBag", nil, nil, function() shown = shown + 1 end, nil)
  t.eq(type(id), "number", "id type")
  t.eq(id ~= -1, true, "a fresh name gets an id")
  t.eq(UIManager.LoadWnd("UimgrBag", "UI/Other"), -1, "the name is taken")
  t.eq(UIManager.LoadWnd("UimgrShop", "UI/UimgrShop") ~= id, true, "another window, another id")
  coroutine.step(2)
  t.eq(shown, 0, "nothing loads before the window is shown")
end)

t.case("instance windows: constructible, any number per path", function()
  local manager = WndInstanceManager.New()
  local a = manager:LoadWnd("UI/UimgrItem", nil)
  local b = manager:LoadWnd("UI/UimgrItem", function() end)
  local parent = GameObject.New("uimgr-parent")
  local c = manager:LoadWnd("UI/UimgrItem", nil, parent.transform)
  t.eq(a ~= -1 and b ~= -1 and c ~= -1, true, "ids")
  t.eq(a ~= b and b ~= c, true, "distinct ids")
  t.eq(WndInstanceManager():LoadWnd("", nil), -1, "an empty path")
end)

t.case("the waiting processes read back what was written, nil clears", function()
  t.eq(UIManager.openWaitingProcess, nil, "unset at start")
  local names = {}
  local open = function(name) names[#names + 1] = "open " .. name end
  UIManager.openWaitingProcess = open
  UIManager.closeWaitingProcess = function(name) names[#names + 1] = "close " .. name end
  t.eq(UIManager.openWaitingProcess, open, "same function")
  UIManager.openWaitingProcess = nil
  t.eq(UIManager.openWaitingProcess, nil, "cleared")
  UIManager.closeWaitingProcess = nil
  t.eq(#names, 0, "nothing called by assignment")
end)

t.case("SetLanguage calls back", function()
  local done = false
  UIManager.SetLanguage("en", function() done = true end)
  t.eq(done, true)
end)
