-- The demo's first screen: one window declared by name and shown, with its callbacks logged.
local pb = require("pb")

local Greeting = {}

-- Which edition of the scripts runs: the update of the demo changes this line.
Greeting.edition = "as shipped (1.0.0)"

-- Encodes and decodes one message, so the log shows the schema really works.
function Greeting.RoundTrip(text)
  local bytes = pb.encode("demo.Greeting", { text = text, times = 1 })
  local back = pb.decode("demo.Greeting", bytes)
  return string.format("greeting %q survives a round trip in %d bytes", back.text, #bytes)
end

-- The close button logs its clicks (a window test clicks it through the window system).
function Greeting.ListenToClose(id, log)
  local manipulator = QZ.Framework.WndManipulator
  if not manipulator.SetClickListener then
    log("WndHello: this build has no click listeners")
    return
  end
  manipulator.SetClickListener(id, 0, "BtnClose", function() log("WndHello: BtnClose clicked") end)
end

function Greeting.ShowHello(log)
  local id
  id = QZ.Framework.UIManager.LoadWnd("WndHello", "WndHello",
    function() log("WndHello: onInit") end,
    function() log("WndHello: onDestroy") end,
    function()
      log("WndHello: onShow")
      Greeting.ListenToClose(id, log)
    end,
    function() log("WndHello: onHide") end)
  QZ.Framework.WndManipulator.ShowWindow(id)
  return id
end

return Greeting
