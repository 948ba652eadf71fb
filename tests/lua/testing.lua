-- Helpers for the script tests (tests/lua/*_test.lua, run by `qzgame --script`): named cases run in
-- order, each may wait across frames; the first failure ends the script with the case's name and
-- traceback, which makes qzgame exit non-zero.
local testing = {}

function testing.eq(actual, expected, what)
  if actual ~= expected then
    error(string.format("%s: expected %s, got %s", what or "value", tostring(expected), tostring(actual)), 2)
  end
end

function testing.case(name, fn)
  local ok, err = xpcall(fn, debug.traceback)
  if not ok then error("case '" .. name .. "' failed: " .. tostring(err), 0) end
end

-- Runs fn and returns the error it raised (fails when it raised none).
function testing.raises(fn)
  local ok, err = pcall(fn)
  if ok then error("expected an error", 2) end
  return tostring(err)
end

-- Steps frames until condition() holds; fails after `frames` frames (default 600). Local loads
-- settle between simulated frames, so a bound in frames is exact.
function testing.waitFor(condition, what, frames)
  for _ = 1, frames or 600 do
    if condition() then return end
    coroutine.step(1)
  end
  if condition() then return end
  error("not done after " .. (frames or 600) .. " frames: " .. what, 2)
end

-- The content tests' start: the resource manager and the UI set up over the packed content.
function testing.setUpUI()
  local ResourceManager = QZ.Framework.ResourceManager
  local UIManager = QZ.Framework.UIManager
  ResourceManager.isEditor = false
  local ready, uiReady = false, false
  ResourceManager.Initialize(function() ready = true end)
  testing.waitFor(function() return ready end, "the resource manager")
  UIManager.Init(function() uiReady = true end)
  testing.waitFor(function() return uiReady end, "the UI manager")
end

-- Declares the top window `name` (template `path`), shows it and returns its id once shown.
function testing.showWindow(name, path)
  local shown = false
  local id = QZ.Framework.UIManager.LoadWnd(name, path, nil, nil, function() shown = true end, nil)
  QZ.Framework.WndManipulator.ShowWindow(id)
  testing.waitFor(function() return shown end, "the window " .. name)
  return id
end

return testing
