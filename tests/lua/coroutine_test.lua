-- Waiting across frames and the per-frame beats, stepped by the runner at 60 fps.
local t = require("testing")

t.case("the script's own top level waits", function()
  local f = Time.frameCount
  coroutine.wait(0.5)
  t.eq(Time.frameCount - f, 30, "wait(0.5) at 60 fps")
  coroutine.step()
  t.eq(Time.frameCount - f, 31, "step()")
  coroutine.step(4)
  t.eq(Time.frameCount - f, 35, "step(4)")
end)

t.case("started coroutines run at once and resume by frame", function()
  local marks = {}
  local f = Time.frameCount
  coroutine.start(function(tag)
    marks[#marks + 1] = tag .. (Time.frameCount - f)
    coroutine.step(2)
    marks[#marks + 1] = tag .. (Time.frameCount - f)
  end, "a")
  t.eq(table.concat(marks, ","), "a0")
  coroutine.step(2)
  t.eq(table.concat(marks, ","), "a0,a2")
end)

t.case("a stopped coroutine never resumes", function()
  local n = 0
  local co = coroutine.start(function() while true do n = n + 1; coroutine.step() end end)
  coroutine.step(3)
  coroutine.stop(co)
  local at = n
  coroutine.step(3)
  t.eq(n, at)
end)

t.case("beats call their handlers with self until removed", function()
  local obj = {ticks = 0}
  function obj:Tick() self.ticks = self.ticks + 1 end
  UpdateBeat:Add(obj.Tick, obj)
  coroutine.step(3)
  UpdateBeat:Remove(obj.Tick, obj)
  local seen = obj.ticks
  coroutine.step(3)
  t.eq(obj.ticks, seen, "no calls after Remove")
  t.eq(seen >= 2 and seen <= 3, true, "called every frame")
end)

t.case("a handler may remove itself while it runs", function()
  local calls = 0
  local function once()
    calls = calls + 1
    LateUpdateBeat:Remove(once)
  end
  LateUpdateBeat:Add(once)
  coroutine.step(3)
  t.eq(calls, 1)
  t.eq(LateUpdateBeat:Count(), 0)
end)

t.case("an error in one beat handler does not stop the others or the frame", function()
  local after = 0
  local function bad() error("expected failure (logged)") end
  local function good() after = after + 1 end
  UpdateBeat:Add(bad)
  UpdateBeat:Add(good)
  coroutine.step(3)
  UpdateBeat:Remove(bad)
  UpdateBeat:Remove(good)
  t.eq(after >= 2, true, "the handler after the failing one ran")
end)

t.case("callbacks: the self form and unregistered signatures", function()
  local pair = delegate(function(self, v) return self.base + v end, {base = 10})
  t.eq(pair(5), 15, "a pair calls fn(self, ...)")
  local err = t.raises(function() delegate(5) end)
  t.eq(err:find("function expected") ~= nil, true, err)
end)
