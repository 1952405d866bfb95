-- The second process: loads the session that presets_process.lua saved (a second load in one
-- process hangs on close) and prints the preset parameter's value and the level after the plug-in.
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
  local insert = processor:to_insert()
  local plugin = insert:plugin(0)
  for i = 0, plugin:parameter_count() - 1 do
    print(string.format("RESULT: reloaded_value %s=%g", plugin:parameter_label(i),
                        ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)))
  end
  track:set_meter_point(ARDOUR.MeterPoint.MeterPostFader)
  sleep(1)
  print(string.format("RESULT: reloaded_peak_out=%.2f", track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)))
end
close_session()
quit()
