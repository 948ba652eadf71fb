-- Local loads in simulated time: the script mode steps frames without real time, and the worker's
-- reads settle between frames, so content loads finish a fixed number of frames after they start.
-- The framework's awaiters look at a finished load at their 0.1 s polls, so the count depends on
-- the frame time: at 60 frames a second (the default) the bound is 30 frames; the first argument
-- sets another (tests/integration/RunnerTest.cpp runs it at --fps 10 with a bound of 10).
package.path = "../?.lua;" .. package.path
local t = require("testing")
local ResourceManager = QZ.Framework.ResourceManager
local UIManager = QZ.Framework.UIManager

-- Steps frames until condition() holds; fails after `limit` frames. Returns the frames it took.
local function framesUntil(condition, limit, what)
  local start = Time.frameCount
  while not condition() do
    if Time.frameCount - start >= limit then
      error(string.format("%s: not done after %d frames", what, limit), 2)
    end
    coroutine.step(1)
  end
  return Time.frameCount - start
end

local limit = tonumber((...)) or 30
ResourceManager.isEditor = false  -- content comes from the containers, as in a game

t.case("ResourceManager.Initialize over packed content completes within the bound", function()
  local ready = false
  ResourceManager.Initialize(function() ready = true end)
  local frames = framesUntil(function() return ready end, limit, "ResourceManager.Initialize")
  print("ResourceManager.Initialize: " .. frames .. " frames")
end)

t.case("UIManager.Init then completes within the bound", function()
  local ready = false
  UIManager.Init(function() ready = true end)
  local frames = framesUntil(function() return ready end, limit, "UIManager.Init")
  print("UIManager.Init: " .. frames .. " frames")
end)
