-- Run by ardour7-lua with the dummy audio backend on a product whose gain is a preset parameter:
-- makes a session in the folder of the first argument, feeds a mono track with the backend's sine
-- (-18 dBFS), inserts the plug-in named by the second argument, lists its parameters with their
-- ranges and the programs named by the arguments after the third, then measures the level after
-- it at each step: the default, the gain (the parameter titled by the third argument) set from
-- the host, each of those programs chosen from the host (Ardour sets the program-change parameter
-- under its process lock), and the gain set once more; then saves the session. Findings are
-- RESULT lines.
local folder, plugin_name, gain_title = arg[1], arg[2], arg[3]
local programs = {table.unpack(arg, 4)}
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local shared = dofile(here .. "session.lua")
shared.run_with_plugin(folder, plugin_name, function(track, processor)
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
    if plugin:parameter_label(i) == gain_title then gain = i end
  end
  local presets = {}
  for _, name in ipairs(programs) do
    local p = plugin:preset_by_label(name)
    if p then
      presets[name] = p
      print("RESULT: program " .. p.label)
    end
  end

  local function level(step)
    print(string.format("RESULT: %s peak_out=%.2f", step, shared.peak(track, ARDOUR.MeterPoint.MeterPostFader, true)))
  end
  level("default")
  ARDOUR.LuaAPI.set_plugin_insert_param(insert, gain, 0.125)
  level("set")
  for _, name in ipairs(programs) do
    if presets[name] then plugin:load_preset(presets[name]) end
    level("program_" .. name)
  end
  ARDOUR.LuaAPI.set_plugin_insert_param(insert, gain, 0.75)
  level("set_again")
  print(string.format("RESULT: saved_value=%g", ARDOUR.LuaAPI.get_plugin_insert_param(insert, gain, false)))

  shared.save()
end)
