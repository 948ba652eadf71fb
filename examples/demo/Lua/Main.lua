-- The demo game. The boot runs this file, hands the platform SDK bridge to bindNativeSdk, then
-- calls Main with the protocol schema; from then on the script owns the game.
local Common = QZ.Framework.Common
local pb = require("pb")
local Greeting = require("Demo.Greeting")

local function log(fmt, ...)
  Common.Log("[demo] " .. string.format(fmt, ...))
end

-- installVersion and assetVersion are QZ.Framework.Version objects (empty: text ""), compared as
-- versions ("1.0.10" > "1.0.9").
local function versionText(v) return v.text ~= "" and tostring(v) or "none" end
log("Main.lua runs: scripts %s; installed content %s, content on the device %s%s", Greeting.edition,
  versionText(installVersion), versionText(assetVersion),
  assetVersion > installVersion and " (updated)" or "")

function bindNativeSdk(bridge)
  log("bindNativeSdk: bridge for %s", bridge.className)
end

local frames = 0
function OnUpdate(deltaTime)
  frames = frames + 1
  if frames == 60 then log("60 frames played") end
end

function OnLowMemory()
  log("low memory: nothing cached to drop")
end

function Main(schema)
  if schema then
    assert(pb.load(schema), "the protocol schema does not load")
    log("Main: protocol schema of %d bytes loaded; %s", #schema, Greeting.RoundTrip("你好，QZ"))
  else
    log("Main: no protocol schema in this build")
  end
  local hello = Greeting.ShowHello(log)
  log("Main: declared WndHello as window %d", hello)
end

function OnLevelWasLoaded(level)
  log("scene %d loaded", level)
end
