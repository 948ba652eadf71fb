-- Runs inside the booted demo (qzgame --test): waits for WndHello, clicks its close button through
-- the input queue and checks that the game's own click handler ran and hid the window. Prints the
-- frame of each event, so runs can be compared.
local Greeting = require("Demo.Greeting")

local function event(name)
  for _, e in ipairs(Greeting.events) do
    if e.name == name then return e end
  end
end

local id = assert(Greeting.helloId, "the demo declared no WndHello")
local waited = 0
while not event("onShow") do
  coroutine.step(1)
  waited = waited + 1
  assert(waited < 600, "WndHello was not shown within 600 frames")
end

assert(not event("BtnClose clicked"), "the button was clicked before the test pressed it")
local x, y = Input.ClickNodeAndStep(id, 0, "BtnClose")
local click = assert(event("BtnClose clicked"), "the click did not reach the game's handler")
assert(event("onHide"), "the handler ran but the window was not hidden")
print(string.format("clicked BtnClose at (%.1f, %.1f); frames: onInit %d, onShow %d, click %d", x,
  y, event("onInit").frame, event("onShow").frame, click.frame))
