-- Particle systems and animators as scripts drive them.
local t = require("testing")

t.case("a particle system plays with the frames, simulates, pauses and stops", function()
  local ps = GameObject.New("sparks"):AddComponent(ParticleSystem)
  t.eq(ps.isPlaying, true, "plays from the start")
  ps.rateOverTime = 20
  ps:Simulate(1)
  t.eq(ps.isPaused, true, "Simulate leaves it paused")
  t.eq(ps.particleCount, 20)
  ps:Simulate(0.5, true, false)
  t.eq(ps.particleCount, 30, "without restart it goes on")
  ps:Play()
  coroutine.step(2)
  t.eq(ps.time > 1.5, true, "the frames advance it again")
  ps:Stop(true, true)
  t.eq(ps.isStopped, true)
  t.eq(ps.particleCount, 0, "stopped and cleared")
  ps.randomSeed = 4
  t.eq(ps.randomSeed, 4)
end)

t.case("an animator without controller does nothing, by hand or by frames", function()
  local animator = GameObject.New("fx"):AddComponent("Animator")
  t.eq(animator.hasController, false)
  animator:Update(1)
  animator.enabled = false
  t.eq(animator.time, 0)
  animator.speed = 2
  t.eq(animator.speed, 2)
end)
