-- Run by ardour7-lua (Ardour's headless session host) with the dummy audio backend: makes a
-- session in the folder given as the first argument, feeds a mono track with the backend's
-- sine (-18 dBFS), inserts the plug-in named by the second argument, measures the level before
-- and after it, lists its parameters and saves the session. Findings are printed as RESULT lines.
local folder, plugin_name = arg[1], arg[2]
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy backend")
backend:set_device_name("Sine Wave")
local session = create_session(folder, "check", 48000)
assert(session, "cannot create the session")

local tracks = Session:new_audio_track(1, 1, nil, 1, "Sine", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
track:input():disconnect_all(nil)
track:input():audio(0):connect("system:capture_1")
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

local processor = ARDOUR.LuaAPI.new_plugin(Session, plugin_name, ARDOUR.PluginType.VST3, "")
if processor:isnil() then
  print("RESULT: plugin=missing")
  close_session()
  quit()
end
track:add_processor_by_index(processor, 0, nil, true)
print("RESULT: plugin=" .. processor:name())

local function peak(point)
  track:set_meter_point(point)
  sleep(1)
  return track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)
end
print(string.format("RESULT: peak_in=%.2f peak_out=%.2f", peak(ARDOUR.MeterPoint.MeterInput),
                    peak(ARDOUR.MeterPoint.MeterPostFader)))

local plugin = processor:to_insert():plugin(0)
print("RESULT: parameters=" .. plugin:parameter_count())
for i = 0, plugin:parameter_count() - 1 do
  -- The value comes first; the flag goes by reference. A value that cannot be read shows as "?".
  local read, value = pcall(ARDOUR.LuaAPI.get_plugin_insert_param, processor:to_insert(), i, false)
  print(string.format("RESULT: parameter %d %s %s", i, plugin:parameter_label(i), read and tostring(value) or "?"))
end

Session:save_state("", false, false, false, false, false)
print("RESULT: saved")
close_session()
quit()
