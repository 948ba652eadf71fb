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

return testing
