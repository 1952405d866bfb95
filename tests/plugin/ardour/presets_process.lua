-- Run by ardour7-lua with the dummy audio backend on a product whose gain is a preset parameter
-- of three programs ("Half" 0.5, "Quarter" 0.25, "Full" 1.0): makes a session in the folder of
-- the first argument, feeds a mono track with the backend's sine (-18 dBFS), inserts the plug-in
-- named by the second argument, lists its parameters with their ranges and its programs, then
-- measures the level after it at each step: the default, the gain set from the host, each
-- program chosen from the host (Ardour sets the program-change parameter under its process
-- lock), and the gain set once more; then saves the session. Findings are RESULT lines.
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
local insert = processor:to_insert()
local plugin = insert:plugin(0)

local gain = -1
print("RESULT: parameters=" .. plugin:parameter_count())
for i = 0, plugin:parameter_count() - 1 do
  local _, t = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
  local d = t[2]
  local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)
  print(string.format("RESULT: parameter %d name=%s lower=%g upper=%g value=%g", i, plugin:parameter_label(i),
                      d.lower, d.upper, value))
  if plugin:parameter_label(i) == "Param0" then gain = i end
end
local presets = {}
for _, name in ipairs({"Half", "Quarter", "Full"}) do
  local p = plugin:preset_by_label(name)
  if p then
    presets[name] = p
    print("RESULT: program " .. p.label)
  end
end

track:set_meter_point(ARDOUR.MeterPoint.MeterPostFader)
local function level(step)
  -- The meter's peak falls slowly: it starts again from the new level.
  sleep(1)
  track:peak_meter():reset_max()
  sleep(1)
  print(string.format("RESULT: %s peak_out=%.2f", step, track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)))
end
level("default")
ARDOUR.LuaAPI.set_plugin_insert_param(insert, gain, 0.125)
level("set")
for _, name in ipairs({"Full", "Half", "Quarter"}) do
  if presets[name] then plugin:load_preset(presets[name]) end
  level("program_" .. name)
end
ARDOUR.LuaAPI.set_plugin_insert_param(insert, gain, 0.75)
level("set_again")
print(string.format("RESULT: saved_value=%g", ARDOUR.LuaAPI.get_plugin_insert_param(insert, gain, false)))

Session:save_state("", false, false, false, false, false)
print("RESULT: saved")
close_session()
quit()
