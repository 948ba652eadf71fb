-- The framework's faces as scripts see them: versions, the SDK bridge classes, sealed framework
-- classes, and what wrong calls say (Lua's form, with the registered name of the function).
local t = require("testing")
local Version = QZ.Framework.Version
local ResourceManager = QZ.Framework.ResourceManager

t.case("versions compare part by part, not as text", function()
  local installed, downloaded = Version("1.0.9"), Version.New("1.0.10")
  t.eq(installed < downloaded, true, "1.0.9 < 1.0.10")
  t.eq(downloaded <= installed, false, "1.0.10 <= 1.0.9")
  t.eq(Version("1.0") == Version("1.00"), true, "equal parts")
  t.eq(Version("1.0") < Version("1.0.0"), true, "a prefix is less")
  t.eq(Version() < Version("0"), true, "the empty version is less than every other")
  t.eq(Version() == Version(), true, "two empty versions")
  t.eq(tostring(Version(" 1. 2 .+3")), " 1. 2 .+3", "tostring keeps the text")
  t.eq(table.concat(Version("1.-2.30").parts, ","), "1,-2,30", "parts")
  t.eq(Version("4.5.6").subVersionCount, 3, "subVersionCount")
  local v = Version("+1.0.9")
  v:IncreaseVersion(1, 2)
  t.eq(v.text, "1.0.10", "IncreaseVersion rewrites the text")
  v.text = "2.1"
  t.eq(v:ToString(), "2.1", "text is writable")
  t.eq(Version.CheckFormatValid("1..2"), false, "CheckFormatValid")
  local err = t.raises(function() return Version("1") < "2" end)
  t.eq(err:find("attempt to compare") ~= nil, true, err)
end)

t.case("the SDK bridge classes are globals; this build cannot make a bridge", function()
  t.eq(type(AOstrelBase), "table", "AOstrelBase")
  t.eq(type(AndroidOstrel.CallSdkMethod), "function", "CallSdkMethod")
  t.eq(type(AndroidOstrel.LuaInitialize), "function", "LuaInitialize")
  local err = t.raises(function() return AndroidOstrel("com.qz.player.QZPlayerActivity") end)
  t.eq(err:find("no Android platform SDK; no bridge for com.qz.player.QZPlayerActivity", 1, true) ~= nil,
    true, err)
end)

t.case("framework classes are sealed, engine classes and globals stay open", function()
  local err = t.raises(function() ResourceManager.editorLoadAssetFuncton = print end)
  t.eq(err:find("no member 'editorLoadAssetFuncton' in class QZ.Framework.ResourceManager", 1, true)
    ~= nil, true, err)
  t.eq(ResourceManager.editorLoadAssetFuncton, nil, "reading an unknown name gives nil")
  local loader = function() return nil end
  ResourceManager.editorLoadAssetFunction = loader
  t.eq(ResourceManager.editorLoadAssetFunction, loader, "editorLoadAssetFunction reads back")
  ResourceManager.editorLoadAssetFunction = nil
  t.eq(ResourceManager.editorLoadAssetFunction, nil, "nil removes it")
  local wm = t.raises(function() QZ.Framework.WndManipulator.SetClikListener = print end)
  t.eq(wm:find("no member 'SetClikListener' in class QZ.Framework.WndManipulator", 1, true) ~= nil,
    true, wm)
  function GameObject.FindChildByTag(tag) return "found " .. tag end
  t.eq(GameObject.FindChildByTag("x"), "found x", "a game's helper on an engine class")
  myGlobal = 5
  t.eq(myGlobal, 5, "globals are free")
end)

-- Each wrong call and the error it gives; `find` is plain text.
t.case("wrong calls say what was wrong and name the function", function()
  local dead = GameObject.New("dead")
  Object.DestroyImmediate(dead)
  local cases = {
    {"wrong type", function() QZ.Framework.StringIdManager.Query({}) end,
     "bad argument #1 to 'QZ.Framework.StringIdManager.Query' (string expected, got table)"},
    {"wrong type, second argument", function() Version("1"):IncreaseVersion(1, "x") end,
     "bad argument #2 to 'QZ.Framework.Version.IncreaseVersion' (number expected, got string)"},
    {"missing argument", function() Version("1"):IncreaseVersion() end,
     "bad argument #1 to 'QZ.Framework.Version.IncreaseVersion' (number expected, got no value)"},
    {"not an object", function() Version.ToString(5) end,
     "bad argument #1 to 'QZ.Framework.Version.ToString' (QZ.Framework.Version expected, got number)"},
    {"method on the wrong object", function() Version.IncreaseVersion({}, 1, 1) end,
     "bad argument #1 to 'QZ.Framework.Version.IncreaseVersion' (QZ.Framework.Version expected, got table)"},
    {"a Lua error inside a bound function", function() HttpRequestAgent.Get("http://127.0.0.1:9/", 5) end,
     "bad argument #2 to 'HttpRequestAgent.Get' (function expected, got number)"},
    {"wrong type for a property", function() QZ.Framework.LuaGameConfig.wndTimeout = {} end,
     "bad value for 'QZ.Framework.LuaGameConfig.wndTimeout' (number expected, got table)"},
    {"read-only property", function() ResourceManager.SPRITE_TYPE = 1 end,
     "property 'SPRITE_TYPE' of QZ.Framework.ResourceManager is read-only"},
    {"dead object", function() dead:SetActive(true) end,
     "has been destroyed but you are still trying to access it (in 'GameObject.SetActive')"},
    {"dead object, property", function() return dead.name end,
     "has been destroyed but you are still trying to access it (in 'GameObject.name')"},
    {"unknown static assigned", function() QZ.Framework.Common.LogErr = 1 end,
     "no member 'LogErr' in class QZ.Framework.Common"},
    {"C++ exception", function() AndroidOstrel.New("x") end,
     "AndroidOstrel: this build has no Android platform SDK; no bridge for x"},
  }
  for _, c in ipairs(cases) do
    local err = t.raises(c[2])
    t.eq(err:find(c[3], 1, true) ~= nil, true, c[1] .. ": " .. err)
    t.eq(err:find("unknown C++ exception", 1, true), nil, c[1])
  end
end)
