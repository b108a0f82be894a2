-- Reopens a snapshot of the real-DAW test's session in ardour7-lua and prints what Ardour's controls
-- show for the LV2 (the track's second plug-in): "control <label> <value>" for each parameter.
--   ardour7-lua read-session.lua SESSION_DIR SNAPSHOT

local dir, snapshot = arg[1], arg[2]
assert(dir and snapshot, "usage: ardour7-lua read-session.lua SESSION_DIR SNAPSHOT")
ARDOUR.config():set_hide_dummy_backend(false)
assert(load_session(dir, snapshot), "cannot open the snapshot " .. snapshot)

local track = Session:route_by_name("Take")
assert(not track:isnil(), "the session has no track Take")
local lv2 = track:nth_plugin(1)
assert(not lv2:isnil(), "the track has no second plug-in")

local automatable = lv2:to_automatable()
for param in automatable:all_automatable_params():iter() do
    local ac = automatable:automation_control(param, false)
    print(string.format("control %s %.6g", ac:desc().label, ac:get_value()))
end
