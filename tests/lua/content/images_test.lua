-- Images loaded by path from Lua (WndManipulator.Image_SetImage) on "WndHello" of the demo content
-- packed by qzpack, with the fade settings of ImageService.
package.path = "../?.lua;" .. package.path
local t = require("testing")
local M = QZ.Framework.WndManipulator
local ImageService = QZ.Framework.ImageService

local waitFor = t.waitFor

t.setUpUI()

local id = t.showWindow("WndHello", "WndHello")

local function alpha(name)
  local ok, _, _, _, a = M.Graphic_TryGetColorFloat(id, 0, name or "BtnClose")
  t.eq(ok, true, "the child has an image")
  return a
end

t.case("ImageService defaults and refused values", function()
  t.eq(ImageService.fadeTime, 0.5, "default fade time")
  t.eq(ImageService.alwaysFade, true, "default alwaysFade")
  ImageService.fadeTime = 0.25
  t.eq(ImageService.fadeTime, 0.25, "written")
end)

t.case("a sprite loads, fades in, and the same path again completes at once", function()
  local authored = alpha()
  local first, second = 0, 0
  M.Image_SetImage(id, 0, "BtnClose", "UI/Common/Panel", function() first = first + 1 end)
  M.Image_SetImage(id, 0, "BtnClose", "UI/Common/Panel", function() second = second + 1 end)
  t.eq(second, 1, "the second request of a loading path")
  waitFor(function() return first == 1 end, "the sprite")
  coroutine.step(1)
  if not (alpha() < authored) then error("the image fades in from transparent") end
  waitFor(function() return alpha() == authored end, "the fade's end", 120)
  t.eq(first, 1, "the first action once")
end)

t.case("no fade for a loaded sprite when alwaysFade is off; nil and an empty path", function()
  ImageService.alwaysFade = false
  local authored = alpha("Panel")
  local calls = 0
  M.Image_SetImage(id, 0, "Panel", "UI/Common/Panel", function() calls = calls + 1 end)
  t.eq(calls, 1, "a loaded sprite shows in the same frame")
  coroutine.step(1)
  t.eq(alpha("Panel"), authored, "no fade")
  M.Image_SetImage(id, 0, "Panel", "", function() calls = calls + 1 end)
  t.eq(calls, 2, "an empty path completes at once")
  M.Image_SetImage(id, 0, "Panel", "UI/Common/Panel", nil)
  M.Image_SetImage(id, 0, "Nope", "UI/Common/Panel", function() error("never") end)
  ImageService.alwaysFade = true
end)
