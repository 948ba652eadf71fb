-- Runs inside the booted demo (qzgame --test): WndHello sits at the centre of the UI area (800 x
-- 500 units of an area 1280 units wide on the portrait and landscape screens the tests use); once
-- its close button has hidden it, a click at the same point reaches nothing. Arguments (optional):
-- the pictures to take of the shown and of the hidden window.
local Greeting = require("Demo.Greeting")
local shownShot, hiddenShot = ...

local function count(name)
  local n = 0
  for _, e in ipairs(Greeting.events) do
    if e.name == name then n = n + 1 end
  end
  return n
end

local function near(actual, expected, what)
  assert(math.abs(actual - expected) <= 0.5,
    string.format("%s: expected %.2f, got %.2f", what, expected, actual))
end

local id = assert(Greeting.helloId, "the demo declared no WndHello")
local waited = 0
while count("onShow") == 0 do
  coroutine.step(1)
  waited = waited + 1
  assert(waited < 600, "WndHello was not shown within 600 frames")
end
coroutine.step(1)

local scale = Screen.width / 1280
local cx, cy = Screen.width / 2, Screen.height / 2
local x, y = Input.NodeCenter(id, 0, "")
near(x, cx, "window centre x")
near(y, cy, "window centre y")
local _, titleY = Input.NodeCenter(id, 0, "Title")
near(titleY, cy + (250 - 60) * scale, "title y")
local closeX, closeY = Input.NodeCenter(id, 0, "BtnClose")
near(closeX, cx, "close button x")
near(closeY, cy - (250 - 80) * scale, "close button y")

if shownShot then
  Screen.Capture(shownShot)
  coroutine.step(1)  -- the picture is taken at the end of the frame
end
Input.ClickNodeAndStep(id, 0, "BtnClose")
assert(count("BtnClose clicked") == 1 and count("onHide") == 1, "the click did not hide the window")
coroutine.step(1)
Input.ClickAndStep(closeX, closeY)
assert(count("BtnClose clicked") == 1, "a click reached the hidden window")
if hiddenShot then
  Screen.Capture(hiddenShot)
  coroutine.step(1)
end
print("hidden window ok")
