-- The runner's script mode itself: arguments, modules next to the script, and a clean end.
local t = require("testing")
local argc = select("#", ...)

t.case("arg names the script; ... holds no arguments here", function()
  t.eq(arg[0]:match("runner_test%.lua$") ~= nil, true, arg[0])
  t.eq(argc, 0)
end)

t.case("the native modules are there", function()
  t.eq(require("cjson").encode({1, 2}), "[1,2]")
  t.eq(type(require("struct").pack), "function")
end)

t.case("time is simulated: a minute passes at once", function()
  local start = os.clock()
  coroutine.wait(60)
  t.eq(os.clock() - start < 5, true, "no sleeping")
end)
