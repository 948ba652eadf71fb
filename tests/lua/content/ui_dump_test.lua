-- QZ.Dev.UI.Dump over real content: the demo's window, shown, appears as a tree with its node ids,
-- texts, images and raycast targets. The text is printed between markers, so the runner's test
-- (tests/integration/DemoRunsTest.cpp) can compare it with what --dump-ui prints.
package.path = "../?.lua;" .. package.path
local t = require("testing")
local ResourceManager = QZ.Framework.ResourceManager
local UIManager = QZ.Framework.UIManager
local WndManipulator = QZ.Framework.WndManipulator

local waitFor = t.waitFor

t.setUpUI()

t.case("a shown window is dumped with its tree", function()
  t.eq(QZ.Dev.UI.Dump():find('"WndHello"', 1, true), nil, "nothing before it is declared")
  local shown = false
  local id = UIManager.LoadWnd("WndHello", "WndHello", nil, nil, function() shown = true end)
  t.eq(QZ.Dev.UI.Dump():find('"WndHello" path "WndHello" hidden not loaded', 1, true) ~= nil, true,
       "declared, not loaded")
  WndManipulator.ShowWindow(id)
  waitFor(function() return shown end, "the window")
  coroutine.step(1)
  local text = QZ.Dev.UI.Dump()
  local close = WndManipulator.GetSubWnd(id, 0, "BtnClose")
  for _, expected in ipairs({
    '"WndHello" path "WndHello" shown loaded',
    "\n  WndHello #0 rect ",
    "\n    BtnClose #" .. close .. " rect ",
    ' image "White" raycast\n',
    ' text "关闭"\n',
  }) do
    t.eq(text:find(expected, 1, true) ~= nil, true, expected .. " in\n" .. text)
  end
  io.write("-- dump --\n", text, "-- end --\n")
end)
