-- Run by ardour7-lua (Ardour's headless session host) with the dummy audio backend: makes a
-- session in the folder given as the first argument, feeds a mono track with the backend's
-- sine (-18 dBFS), inserts the plug-in named by the second argument, measures the level before
-- and after it, lists its parameters and saves the session. Findings are printed as RESULT lines.
local folder, plugin_name = arg[1], arg[2]
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local shared = dofile(here .. "session.lua")
shared.run_with_plugin(folder, plugin_name, function(track, processor)
  print(string.format("RESULT: peak_in=%.2f peak_out=%.2f", shared.peak(track, ARDOUR.MeterPoint.MeterInput),
                      shared.peak(track, ARDOUR.MeterPoint.MeterPostFader)))

  local plugin = processor:to_insert():plugin(0)
  print("RESULT: parameters=" .. plugin:parameter_count())
  for i = 0, plugin:parameter_count() - 1 do
    -- The value comes first; the flag goes by reference. A value that cannot be read shows as "?".
    local read, value = pcall(ARDOUR.LuaAPI.get_plugin_insert_param, processor:to_insert(), i, false)
    print(string.format("RESULT: parameter %d %s %s", i, plugin:parameter_label(i), read and tostring(value) or "?"))
  end

  shared.save()
end)
