-- Run by ardour7-lua (Ardour's headless session host) with the dummy audio backend: plays notes
-- through an instrument product. Makes a session in the folder given as the first argument with
-- a MIDI track named "Notes" whose first processor is the plug-in named by the second argument,
-- writes the notes into a MIDI region on that track (the region comes from bouncing the empty
-- track; the notes go in through the region's model), and exports the session's master from 0
-- to the length in seconds given as the third argument into the folder given as the fourth, as
-- a WAV file at the session's rate. The notes come as further arguments "NOTE:ON:OFF" (note
-- number, start and end in seconds; the session's tempo is 120 beats a minute). With "-" as the
-- export folder nothing is exported: the transport rolls through the notes and the session is
-- closed, so that the plug-in's own teardown runs in a normal close. Findings are printed as
-- RESULT lines.
io.stdout:setvbuf("no")
local folder, plugin_name, seconds, export_folder = arg[1], arg[2], tonumber(arg[3]), arg[4]
local notes = {}
for i = 5, #arg do
  local note, on, off = arg[i]:match("^(%d+):([%d.]+):([%d.]+)$")
  assert(note, "a note is NOTE:ON:OFF, not " .. arg[i])
  notes[#notes + 1] = {tonumber(note), tonumber(on), tonumber(off)}
end

local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local shared = dofile(here .. "session.lua")
shared.create(folder, "Silence")
local rate = Session:nominal_sample_rate()

shared.run_and_close(function()
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                        ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil,
                                        nil, 1, "Notes", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local route = tracks:front()
  local track = route:to_track()
  -- An empty MIDI region as long as the export (a bounce of the track, which holds no region and no
  -- plug-in yet), placed at the session's start.
  local length = math.floor(seconds * rate)
  local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "notes", false)
  assert(region and not region:isnil(), "the bounce made no region")
  local midi_region = region:to_midiregion()
  assert(not midi_region:isnil(), "the bounce made no MIDI region")
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)

  -- The notes, in beats from the region's start (two beats a second).
  local model = midi_region:model()
  local command = model:new_note_diff_command("notes")
  for _, n in ipairs(notes) do
    local on = Temporal.Beats.from_double(n[2] * 2)
    local duration = Temporal.Beats.from_double((n[3] - n[2]) * 2)
    command:add(ARDOUR.LuaAPI.new_noteptr(0, on, duration, n[1], 100))
  end
  model:apply_command(Session, command)
  local count = 0
  for _ in ARDOUR.LuaAPI.note_list(model):iter() do count = count + 1 end
  print("RESULT: notes=" .. count)
  print("RESULT: regions=" .. track:playlist():n_regions())

  -- The plug-in after the region is made (the bounce takes the track's MIDI as it is).
  local processor = shared.insert_plugin(route, plugin_name)
  if not processor then return end
  print("RESULT: instrument=" .. tostring(processor:to_plugininsert():is_instrument()))

  if export_folder == "-" then
    -- Played in real time by the dummy backend, then stopped, closed and quit: the exit status is
    -- the check.
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    sleep(math.ceil(seconds))
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    sleep(1)
    print("RESULT: played=" .. tostring(Session:transport_sample() > 0))
    return
  end

  local export = Session:simple_export()
  export:set_folder(export_folder)
  export:set_name("instrument")
  export:set_range(0, length)
  -- "WAV @ session-rate", one of Ardour's own export presets.
  assert(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
  print("RESULT: exported=" .. tostring(export:run_export()))
end)
