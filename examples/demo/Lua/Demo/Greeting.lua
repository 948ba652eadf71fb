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

-- What happened to WndHello, in order, with the frame of each: { {name, frame}, ... }. Tests read
-- it (require("Demo.Greeting").events) to check the game's handlers ran and when.
Greeting.events = {}
Greeting.helloId = nil

local function record(log, name)
  local frame = Time.frameCount
  Greeting.events[#Greeting.events + 1] = { name = name, frame = frame }
  log("WndHello: %s (frame %d)", name, frame)
end

function Greeting.ShowHello(log)
  local WndManipulator = QZ.Framework.WndManipulator
  local id
  id = QZ.Framework.UIManager.LoadWnd("WndHello", "WndHello",
    function()
      record(log, "onInit")
      -- The close button: a click hides the window.
      WndManipulator.SetClickListener(id, 0, "BtnClose", function()
        record(log, "BtnClose clicked")
        WndManipulator.HideWindow(id)
      end, 0)
    end,
    function() record(log, "onDestroy") end,
    function() record(log, "onShow") end,
    function() record(log, "onHide") end)
  WndManipulator.ShowWindow(id)
  Greeting.helloId = id
  return id
end

return Greeting
