-- Lua functions as framework callbacks, through the framework code that calls them.
local t = require("testing")
local ResourceManager = QZ.Framework.ResourceManager

local waitFor = t.waitFor

t.case("editor loads ask the script's loader with the full path and the asset type", function()
  ResourceManager.isEditor = true
  local asked = {}
  -- function(string, number) -> Object: a scene object is no template, so every load fails (and
  -- says so in the log) and the loaded process is never called.
  ResourceManager.editorLoadAssetFunction = function(fullPath, assetType)
    asked[#asked + 1] = fullPath .. " " .. tostring(assetType)
    return GameObject.Find("UICanvas")
  end
  local ready = false
  ResourceManager.Initialize(function() ready = true end)  -- function()
  waitFor(function() return ready end, "Initialize")
  local instance
  ResourceManager.CreatePrefabInstance("UI/WndThing", function(go) instance = go end)
  waitFor(function() return #asked >= 5 end, "the template's loads")
  coroutine.step(3)
  local root = ResourceManager.assetRoot .. "/"
  t.eq(asked[1], root .. "__sys/ResourceMap.txt 1", "the name map, as text")
  t.eq(asked[2], root .. "__sys/ResourceMap.json 1", "the name map's next extension")
  t.eq(asked[3], root .. "UI/WndThing.prefab 6", "a template, each extension in turn")
  t.eq(asked[5], root .. "UI/WndThing.tmx 6", "the last extension")
  t.eq(instance, nil, "a failed load calls nothing")
  ResourceManager.editorLoadAssetFunction = nil
end)

t.case("an HTTP answer reaches the function (bool, string)", function()
  local ok, text
  HttpRequestAgent.Get("http://127.0.0.1:9/nothing", function(success, body) ok, text = success, body end)
  waitFor(function() return ok ~= nil end, "the answer")
  t.eq(ok, false, "nothing listens on the discard port")
  t.eq(text, "", "no body")
end)

t.case("the per-frame beat calls a function with its self table", function()
  local counter = {n = 0}
  local function tick(self) self.n = self.n + 1 end
  UpdateBeat:Add(tick, counter)
  coroutine.step(3)
  UpdateBeat:Remove(tick, counter)
  local seen = counter.n
  coroutine.step(2)
  t.eq(seen >= 2 and seen <= 3, true, "called every frame: " .. seen)
  t.eq(counter.n, seen, "not after Remove")
end)
