-- Run by ardour7-lua (Ardour's headless session host) with the dummy audio backend's silence:
-- makes a session in the folder given as the first argument with a mono audio track whose first
-- processor is the plug-in named by the second argument (a product that carries sequencer
-- tracks), and exports the session's master from the third argument to the fourth (seconds)
-- into the folder given as the fifth, as a WAV file at the session's rate (120 beats a minute).
-- Findings are printed as RESULT lines.
io.stdout:setvbuf("no")
local folder, plugin_name = arg[1], arg[2]
local from, to, export_folder = tonumber(arg[3]), tonumber(arg[4]), arg[5]

local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local shared = dofile(here .. "session.lua")
shared.create(folder, "Silence")
local rate = Session:nominal_sample_rate()
shared.run_and_close(function()
  local tracks = Session:new_audio_track(1, 1, nil, 1, "Clip", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true, false)
  local track = tracks:front()
  track:input():disconnect_all(nil)
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  if not shared.insert_plugin(track, plugin_name) then return end

  local export = Session:simple_export()
  export:set_folder(export_folder)
  export:set_name("sequencer")
  export:set_range(math.floor(from * rate), math.floor(to * rate))
  -- "WAV @ session-rate", one of Ardour's own export presets.
  assert(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
  print("RESULT: exported=" .. tostring(export:run_export()))
end)
