-- Run by ardour7-lua with the dummy audio backend: makes a session in the folder given as the
-- first argument, inserts the plug-in named by the second argument on a mono track and prints
-- the track's peak after the plug-in for each of three one-second windows (the meter's held peak
-- dropped before each), as "RESULT: window N peak_out=X".
local folder, plugin_name = arg[1], arg[2]
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local shared = dofile(here .. "session.lua")
shared.run_with_plugin(folder, plugin_name, function(track, processor)
  track:set_meter_point(ARDOUR.MeterPoint.MeterPostFader)
  for window = 1, 3 do
    track:peak_meter():reset_max()
    sleep(1)
    print(string.format("RESULT: window %d peak_out=%.2f", window,
                        track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)))
  end
end)
