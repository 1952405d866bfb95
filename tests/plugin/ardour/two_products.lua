-- Run by ardour7-lua with the dummy audio backend: two plug-ins, loaded in the order given (the
-- first named is made first, so its library is loaded first), inserted one after the other on a
-- mono track fed by the backend's sine (-18 dBFS). The level after both, then after each alone
-- (the other deactivated), printed as RESULT lines.
local folder, first_name, second_name = arg[1], arg[2], arg[3]
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local shared = dofile(here .. "session.lua")
shared.run_and_close(function()
  local track, first = shared.new_session(folder, first_name)
  local second = shared.insert_plugin(track, second_name)
  if not first or not second then return end
  print(string.format("RESULT: both peak_out=%.2f", shared.peak(track, ARDOUR.MeterPoint.MeterPostFader, true)))
  first:deactivate()
  print(string.format("RESULT: second peak_out=%.2f", shared.peak(track, ARDOUR.MeterPoint.MeterPostFader, true)))
  first:activate()
  second:deactivate()
  print(string.format("RESULT: first peak_out=%.2f", shared.peak(track, ARDOUR.MeterPoint.MeterPostFader, true)))
end)
