-- Runs inside the booted demo (qzgame --test): the input helpers' edges. A press that misses the
-- button or turns into a drag is no click; bad addresses are Lua errors naming what is wrong.
local Greeting = require("Demo.Greeting")

local function clicks()
  local n = 0
  for _, e in ipairs(Greeting.events) do
    if e.name == "BtnClose clicked" then n = n + 1 end
  end
  return n
end

local function fails(pattern, f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok, "expected an error matching " .. pattern)
  assert(tostring(err):find(pattern, 1, true), tostring(err))
end

local id = assert(Greeting.helloId)
while #Greeting.events < 2 do coroutine.step(1) end

fails("no live window with id 4242", Input.ClickNode, 4242, 0, "BtnClose")
fails("has no object at node 0 named \"NoSuchButton\"", Input.NodeCenter, id, 0, "NoSuchButton")
fails("frames must be a whole number", Input.Drag, Vector2(0, 0), Vector2(1, 1), 0)
fails("from must be a Vector2", Input.Drag, 5, Vector2(1, 1))

local x, y = Input.NodeCenter(id, 0, "BtnClose")
local px, py = Input.NodeCenter(id, 0, "Panel")
assert(math.abs(px - x) < 1 and py > y, "the button sits below the panel's centre")

Input.ClickAndStep(1, 1)
assert(clicks() == 0, "a click far from the button pressed it")
Input.Drag(Vector2(x, y), Vector2(x + 300, y), 5, 2)
assert(clicks() == 0, "a drag from the button pressed it")

-- The queueing form: nothing happens until the next frame handles the queue.
Input.Click(x, y, 3)
assert(clicks() == 0, "the click ran before a frame handled it")
coroutine.step(1)
assert(clicks() == 1, "the click did not reach the handler")
fails("is hidden; a click would hit nothing", Input.ClickNode, id, 0, "BtnClose")
print("input helpers ok")
