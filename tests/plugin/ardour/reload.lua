-- The second process: loads the session that process.lua (or presets_process.lua) saved (a
-- second load in one process hangs on close), finds the plug-in on the track with its state
-- restored, prints each parameter's value and measures again.
local folder = arg[1]
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local shared = dofile(here .. "session.lua")
shared.backend()
local session = load_session(folder, "check")
assert(session, "cannot load the session")
shared.run_and_close(function()
  local track = Session:route_by_name("Sine")
  assert(not track:isnil(), "the track is gone")
  local processor = track:nth_plugin(0)
  if processor:isnil() then
    print("RESULT: reloaded=missing")
  else
    print("RESULT: reloaded=" .. processor:name())
    local insert = processor:to_insert()
    local plugin = insert:plugin(0)
    print("RESULT: reloaded_parameters=" .. plugin:parameter_count())
    for i = 0, plugin:parameter_count() - 1 do
      print(string.format("RESULT: reloaded_value %s=%g", plugin:parameter_label(i),
                          ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)))
    end
    print(string.format("RESULT: reloaded peak_out=%.2f", shared.peak(track, ARDOUR.MeterPoint.MeterPostFader)))
  end
end)
