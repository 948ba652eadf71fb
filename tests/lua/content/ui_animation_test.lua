-- The manipulator's Animation_ rows from Lua, on "WndAnim" of the demo content: "Box" carries an
-- engine animation with the clips UiPop (1 s: scale x 1 -> 2, anchored y 0 -> 100) and UiFade
-- (0.5 s: image alpha 1 -> 0); "Plain" has none. Frames are simulated at 60 per second.
package.path = "../?.lua;" .. package.path
local t = require("testing")
local M = QZ.Framework.WndManipulator
local R = QZ.Framework.WndRectTransformManipulator
local T = QZ.Framework.WndTransformManipulator

local function near(actual, expected, what)
  if math.abs(actual - expected) > 1e-3 then
    error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
  end
end

local id

local function scaleX()
  local _, x = T.TryGetScaleXY(id, 0, "Box", true)
  return x
end

t.setUpUI()
id = t.showWindow("WndAnim", "UI/Common/WndAnim.prefab")

-- Steps frames until nothing plays; returns how many it took.
local function playOut(limit)
  for frame = 1, limit or 200 do
    coroutine.step(1)
    if not M.Animation_TryGetPlaybackTime(id, 0, "Box") then return frame end
  end
  error("still playing")
end

t.case("clips by name", function()
  t.eq(M.Animation_Contains(id, 0, "Box", "UiPop"), true, "UiPop")
  t.eq(M.Animation_Contains(id, 0, "Box", "UiFade"), true, "UiFade")
  t.eq(M.Animation_Contains(id, 0, "Box", "uipop"), false, "names are exact")
  t.eq(M.Animation_Contains(id, 0, "Plain", "UiPop"), false, "no engine animation")
  t.eq(M.Animation_TryGetPlaybackTime(id, 0, "Box"), false, "nothing plays at first")
end)

t.case("a callback at 0.5 fires once; the clip stops in the frame it reaches its end", function()
  local calls, timeAtCall = 0, nil
  M.Animation_Play(id, 0, "Box", "UiPop", function()
    calls = calls + 1
    timeAtCall = select(2, M.Animation_TryGetPlaybackTime(id, 0, "Box"))
  end, 0.5)
  near(scaleX(), 1, "the first pose shows at once")
  playOut()
  t.eq(calls, 1, "called once")
  t.eq(timeAtCall >= 0.5 and timeAtCall < 0.5 + 1 / 60 + 1e-4, true, "in the frame 0.5 was reached")
  near(scaleX(), 2, "the last pose stays")

  -- The end callback: the clip has stopped and shows its last pose when it runs.
  local seen
  M.Animation_PlayAndCallbackEnd(id, 0, "Box", "UiPop", function()
    seen = {M.Animation_TryGetPlaybackTime(id, 0, "Box"), scaleX()}
  end)
  local frames = playOut()
  t.eq(seen ~= nil, true, "end callback ran")
  t.eq(seen[1], false, "stopped when the end callback runs")
  near(seen[2], 2, "after the last pose")
  -- 60 frames of 1/60 s, give or take the frame the play starts in and the float sum's last bit.
  t.eq(frames >= 60 and frames <= 62, true, "one second: " .. frames .. " frames")
end)

t.case("State_Play: exactly -1 is the clip's end, other times are used as given", function()
  local rows = {
    -- time, frame of the call counted from the play (UiFade: 0.5 s = 30 frames)
    {-1, 30},
    {-2, 1},
    {0.25, 15},
  }
  for _, row in ipairs(rows) do
    local frame, calledAt = 0, nil
    M.Animation_State_Play(id, 0, "Box", "UiFade", function() calledAt = frame end, row[1])
    while M.Animation_TryGetPlaybackTime(id, 0, "Box") do
      frame = frame + 1
      coroutine.step(1)
    end
    t.eq(calledAt ~= nil, true, "time " .. row[1] .. ": called")
    t.eq(math.abs(calledAt - row[2]) <= 2, true, "time " .. row[1] .. ": frame " .. calledAt)
  end
end)

t.case("Play drops a pending callback of its layer; State_Play keeps it", function()
  local fadeDone = false
  M.Animation_State_Play(id, 0, "Box", "UiFade", function() fadeDone = true end, -1)
  M.Animation_Play(id, 0, "Box", "UiPop", nil, 0)
  playOut()
  t.eq(fadeDone, false, "Play stopped UiFade and dropped its callback")

  local popDone = false
  fadeDone = false
  M.Animation_State_Play(id, 0, "Box", "UiFade", function() fadeDone = true end, -1)
  M.Animation_State_Play(id, 0, "Box", "UiPop", function() popDone = true end, -1)
  playOut()
  t.eq(fadeDone and popDone, true, "both ran")
end)

t.case("speed, stop, sampling at a time", function()
  M.Animation_SetSpeed(id, 0, "Box", 2)
  M.Animation_PlayAndCallbackEnd(id, 0, "Box", "UiPop", nil)
  local frames = playOut()
  t.eq(frames >= 30 and frames <= 32, true, "speed 2 ends in half a second: " .. frames)
  M.Animation_State_SetSpeed(id, 0, "Box", "UiPop", 1)

  local called = false
  M.Animation_Play(id, 0, "Box", "UiPop", function() called = true end, 0.9)
  coroutine.step(1)
  M.Animation_Stop(id, 0, "Box")
  t.eq(M.Animation_TryGetPlaybackTime(id, 0, "Box"), false, "stopped")
  coroutine.step(40)
  t.eq(called, false, "a stopped clip's callback never runs")

  M.Animation_SampleAt(id, 0, "Box", "UiPop", 0.5)
  near(scaleX(), 1.5, "pose at 0.5")
  local _, y = R.TryGetAnchoredPosition(id, 0, "Box")
  near(y.y, 50, "anchored y at 0.5")
  t.eq(M.Animation_TryGetPlaybackTime(id, 0, "Box"), false, "sampling does not play")
  local err = t.raises(function() M.Animation_SampleAt(id, 0, "Box", "Nope", 0) end)
  t.eq(err:find("Nope", 1, true) ~= nil, true, "the error names the clip: " .. err)

  M.Animation_State_Play(id, 0, "Box", "UiPop", nil, -1)
  M.Animation_State_Stop(id, 0, "Box", "UiPop")
  t.eq(M.Animation_TryGetPlaybackTime(id, 0, "Box"), false, "nothing plays after State_Stop")
  coroutine.step(1)
  M.Animation_Sample(id, 0, "Box")
end)

t.case("an object without animation gets an empty one", function()
  M.Animation_Play(id, 0, "Plain", "UiPop", nil, 0)  -- logs "animation not found"
  t.eq(M.Animation_TryGetPlaybackTime(id, 0, "Plain"), false, "nothing plays")
  t.eq(M.Animation_Contains(id, 0, "Plain", "UiPop"), false, "its animation has no clips")
  M.Animation_Play(id, 0, "Missing", "UiPop", nil, 0)  -- a missing child: nothing happens
end)
