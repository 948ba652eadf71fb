-- The engine's asset containers and assets as game scripts use them, on the demo content: a
-- container opened by the script and handed to the resource manager, asynchronous opens and
-- loads, the asset kinds, and unloading.
package.path = "../?.lua;" .. package.path
local t = require("testing")
local cjson = require("cjson")
local ResourceManager = QZ.Framework.ResourceManager
ResourceManager.isEditor = false  -- content comes from the containers, as in a game

-- Container reads finish on the engine's worker in real time while frames run in simulated time,
-- so the bound is real seconds.
local waitFor = t.waitFor

local function location(name) return ResourceManager.GetFileRealPath("AssetBundle/" .. name .. ".ab") end

t.case("a container opened by the script serves the resource manager once added", function()
  local bundle = AssetBundle.LoadFromFile(location("default"))
  t.eq(bundle.name, "default")
  t.eq(bundle:Contains("demoinfo"), true, "names ignore case and extension")
  t.eq(table.concat(bundle:GetAllAssetNames(), ","), "DemoInfo.json")
  local info = bundle:LoadAsset("DemoInfo", TextAsset)
  t.eq(cjson.decode(info.text).title, "QZ demo", "the text asset's text")
  t.eq(#info.bytes, #info.text)
  t.eq(rawequal(bundle:LoadAsset("DemoInfo.json", "TextAsset"), info), true, "loaded once")
  t.eq(info.bundleName, "default")

  t.eq(ResourceManager.AddAssetBundle("Shared", "AssetBundle/default.ab", bundle), true, "added")
  local text
  ResourceManager.LoadTextAsync("Shared/DemoInfo.json", function(loaded) text = loaded end)
  waitFor(function() return text ~= nil end, "the text through the resource manager")
  t.eq(text, info.text, "the same content through the framework's door")

  local err = t.raises(function() bundle:LoadAsset("DemoInfo", "Shader") end)
  t.eq(err:find("no asset type 'Shader'", 1, true) ~= nil, true, err)
  Resources.UnloadAsset(info)
  t.eq(isnull(info), true, "an unloaded asset reads as nil")
end)

t.case("asynchronous opens and loads; sprites, textures, templates; Unload(true) frees assets", function()
  local request = AssetBundle.LoadFromFileAsync(location("startup.startupcover"))
  t.eq(request.isDone, false, "read on the worker")
  waitFor(function() return request.isDone end, "the container")
  t.eq(request.progress, 1)
  local bundle = request.assetBundle
  t.eq(bundle.name, "startup.startupcover")
  local found = false
  for _, b in ipairs(AssetBundle.GetAllLoadedAssetBundles()) do found = found or b == bundle end
  t.eq(found, true, "listed as loaded")

  local load = bundle:LoadAssetAsync("ProgressBar", Sprite)
  waitFor(function() return load.isDone end, "the sprite")
  local sprite = load.asset
  t.eq(tostring(sprite), "ProgressBar (Sprite)")
  t.eq(sprite.rect, Rect(0, 0, 8, 2), "the whole image")
  t.eq(sprite.pivot, Vector2(0.5, 0.5))
  local texture = bundle:LoadAsset("ProgressBar", Texture2D)
  t.eq(texture.width * 10 + texture.height, 82, "8 x 2 pixels")
  t.eq(texture:GetPixel(0, 0).a > 0, true, "pixels read as colours")

  local covers = AssetBundle.LoadFromFile(location("startup"))  -- the template's images live there
  local template = bundle:LoadAsset("StartupCover", GameObject)
  t.eq(tostring(template), "StartupCover (Template)", "a GameObject asked for gives the template")
  local cover = Object.Instantiate(template)
  t.eq(cover.name, "StartupCover")
  local sprites = 0
  for _, image in ipairs(cover:GetComponentsInChildren(Image)) do
    if image.sprite then sprites = sprites + 1 end
  end
  t.eq(sprites, 3, "its three images with their sprites, from both containers")

  local missing = AssetBundle.LoadFromFileAsync(location("missing"))
  waitFor(function() return missing.isDone end, "the missing container")
  t.eq(missing.assetBundle, nil, "a container that does not open gives nil")

  bundle:Unload(true)
  t.eq(isnull(sprite) and isnull(texture) and isnull(template), true, "its assets are gone")
  t.eq(isnull(bundle), true, "and the bundle")
  t.eq(isnull(cover), false, "instances stay")
  covers:Unload(false)
end)
