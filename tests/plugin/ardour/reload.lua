-- The second process: loads the session that process.lua saved (a second load in one process
-- hangs on close), finds the plug-in on the track with its state restored, and measures again.
local folder = arg[1]
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy backend")
backend:set_device_name("Sine Wave")
local session = load_session(folder, "check")
assert(session, "cannot load the session")
local track = Session:route_by_name("Sine")
assert(not track:isnil(), "the track is gone")
local processor = track:nth_plugin(0)
if processor:isnil() then
  print("RESULT: reloaded=missing")
else
  print("RESULT: reloaded=" .. processor:name())
  local plugin = processor:to_insert():plugin(0)
  print("RESULT: reloaded_parameters=" .. plugin:parameter_count())
  -- The gain schematic has no parameter; presets.sh reloads a product that has one.
  track:set_meter_point(ARDOUR.MeterPoint.MeterPostFader)
  sleep(1)
  print(string.format("RESULT: reloaded_peak_out=%.2f", track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)))
end
close_session()
quit()
