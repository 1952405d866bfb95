-- Run by ardour7-lua with the dummy audio backend on a product whose knob (its one parameter)
-- feeds a Ruby component whose event never returns: the level at first, then the knob set from
-- the host to the value of the second argument and the engine left running for 12 s of the clock,
-- of which the samples it processed tell how long the process call was held; the level after,
-- and the session saved. Findings are RESULT lines.
local folder, plugin_name, value = arg[1], arg[2], tonumber(arg[3])
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local shared = dofile(here .. "session.lua")
local wall = 12
shared.run_with_plugin(folder, plugin_name, function(track, processor)
  local insert = processor:to_insert()
  print(string.format("RESULT: default peak_out=%.2f", shared.peak(track, ARDOUR.MeterPoint.MeterPostFader, true)))
  local before = AudioEngine:processed_samples()
  ARDOUR.LuaAPI.set_plugin_insert_param(insert, 0, value)
  sleep(wall)
  local processed = (AudioEngine:processed_samples() - before) / Session:sample_rate()
  print(string.format("RESULT: held_ms=%d", math.floor((wall - processed) * 1000 + 0.5)))
  print(string.format("RESULT: set peak_out=%.2f", shared.peak(track, ARDOUR.MeterPoint.MeterPostFader, true)))
  shared.save()
end)
