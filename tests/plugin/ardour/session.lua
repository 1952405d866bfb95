-- What the session scripts share (loaded with dofile): the dummy backend with its sine (-18
-- dBFS), a new session with a mono track fed by it and the plug-in inserted first, and the
-- level after the plug-in, and the close.
local M = {}

-- The dummy backend on its device of that name, its sine unless another is named.
function M.backend(device)
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  assert(backend, "no dummy backend")
  backend:set_device_name(device or "Sine Wave")
end

-- A session "check" at 48 kHz in the folder, on the dummy backend's device (its sine unless
-- another is named).
function M.create(folder, device)
  M.backend(device)
  local session = create_session(folder, "check", 48000)
  assert(session, "cannot create the session")
end

-- A session "check" in the folder with the track "Sine"; the track and the plug-in's processor
-- (nil when the host finds no plug-in of that name; then "RESULT: plugin=missing" is printed).
function M.new_session(folder, plugin_name)
  M.create(folder)
  local tracks = Session:new_audio_track(1, 1, nil, 1, "Sine", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true, false)
  local track = tracks:front()
  track:input():disconnect_all(nil)
  track:input():audio(0):connect("system:capture_1")
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  return track, M.insert_plugin(track, plugin_name)
end

-- Inserts the plug-in of that name first on the route and answers its processor; nil (and
-- "RESULT: plugin=missing" is printed) when the host finds no plug-in of that name.
function M.insert_plugin(route, plugin_name)
  local processor = ARDOUR.LuaAPI.new_plugin(Session, plugin_name, ARDOUR.PluginType.VST3, "")
  if processor:isnil() then
    print("RESULT: plugin=missing")
    return nil
  end
  route:add_processor_by_index(processor, 0, nil, true)
  print("RESULT: plugin=" .. processor:name())
  return processor
end

-- Saves the session in its folder.
function M.save()
  Session:save_state("", false, false, false, false, false)
  print("RESULT: saved")
end

-- The peak at the meter point after a second; with `fresh` the meter's held peak is dropped
-- first (it falls slowly after a louder passage).
function M.peak(track, point, fresh)
  track:set_meter_point(point)
  sleep(1)
  if fresh then
    track:peak_meter():reset_max()
    sleep(1)
  end
  return track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)
end

-- Closes the session and quits. The script's references to the session's objects (track lists,
-- tracks, regions, processors) must be gone by then: `work` is the script's body, whose locals
-- are collected before the session is deleted. A route still held by Lua would be destroyed
-- when the interpreter shuts down, after its session, and read the freed session (a heap
-- corruption that aborts the host at exit now and then).
function M.run_and_close(work)
  work()
  collectgarbage("collect")
  collectgarbage("collect")
  close_session()
  print("RESULT: closed=true")
  quit()
end

-- Runs `work(track, processor)` on a new session with the plug-in (M.new_session) and closes it
-- (at once when the host finds no plug-in of that name).
function M.run_with_plugin(folder, plugin_name, work)
  M.run_and_close(function()
    local track, processor = M.new_session(folder, plugin_name)
    if processor then work(track, processor) end
  end)
end

return M
