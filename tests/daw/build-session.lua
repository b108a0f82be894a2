-- Builds the real-DAW test's session in ardour7-lua: one stereo track with the plug-in on it as a
-- VST3 and then as an LV2, and a placeholder take recorded on the Dummy backend (Ardour 7.3's Lua
-- cannot import a file without its GUI; the driver writes the test signal over the take). Saves
-- three snapshots that differ only in the Thresholds set through the host: "reference" (both 0),
-- "limited" (the VST3's 10) and "lv2-limited" (the LV2's 10).
--   ardour7-lua build-session.lua SESSION_DIR
-- Prints "take <path>" for each of the take's files.

local dir = arg[1]
assert(dir, "usage: ardour7-lua build-session.lua SESSION_DIR")
local pluginName = "KW-T7 Tube Bus Limiter"
local lv2Uri = "https://kelderwick.com/plugins/kw-t7"
local latency = 64

ARDOUR.config():set_hide_dummy_backend(false)
assert(create_session(dir, "daw", 48000), "cannot create a session on the Dummy backend")

local track = Session:new_audio_track(2, 2, nil, 1, "Take", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
assert(track and track:n_inputs():n_audio() == 2, "cannot add a stereo audio track")

local proc = ARDOUR.LuaAPI.new_plugin(Session, pluginName, ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "Ardour did not find the VST3 plug-in " .. pluginName)
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot insert the plug-in on the track")
assert(proc:signal_latency() == latency,
       "Ardour sees " .. tostring(proc:signal_latency()) .. " samples of plug-in latency, not " .. latency)

local lv2 = ARDOUR.LuaAPI.new_plugin(Session, lv2Uri, ARDOUR.PluginType.LV2, "")
assert(not lv2:isnil(), "Ardour did not find the LV2 plug-in " .. lv2Uri)
assert(track:add_processor_by_index(lv2, 1, nil, true) == 0, "cannot insert the LV2 after the VST3")
assert(lv2:signal_latency() == latency,
       "Ardour sees " .. tostring(lv2:signal_latency()) .. " samples of LV2 latency, not " .. latency)

-- The LV2's parameters reach Ardour as properties, in their own units, each with the range and
-- default of the bundle's metadata.
local function lv2Control(label)
    local automatable = lv2:to_automatable()
    for param in automatable:all_automatable_params():iter() do
        local ac = automatable:automation_control(param, false)
        if ac:desc().label == label then
            return ac
        end
    end
    error("the LV2 has no parameter " .. label)
end
for _, expected in ipairs({ { "Input Gain", -84, 12, -6 }, { "Threshold", 0, 10, 0 }, { "Time Constant", 0, 5, 0 },
                            { "Mix", 0, 100, 100 }, { "DC Threshold", 0, 100, 50 } }) do
    local desc = lv2Control(expected[1]):desc()
    assert(desc.lower == expected[2] and desc.upper == expected[3] and desc.normal == expected[4],
           string.format("Ardour reads the LV2's %s as %g to %g, default %g", expected[1], desc.lower, desc.upper,
                         desc.normal))
end

-- A property set through Ardour reaches the plug-in while the engine runs.
local function setLv2Threshold(value)
    local ac = lv2Control("Threshold")
    ac:set_value(value, PBD.GroupControlDisposition.NoGroup)
    assert(math.abs(ac:get_value() - value) < 1e-6, "the LV2's Threshold reads back as " .. tostring(ac:get_value()))
    sleep(0.5)
end

-- Ardour addresses a plug-in's controls by their index among its control inputs.
local function control(label)
    local plugin = proc:to_insert():plugin(0)
    local n = 0
    for i = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
            if plugin:parameter_label(i) == label then
                return n
            end
            n = n + 1
        end
    end
    error("the plug-in has no parameter " .. label)
end

-- VST3 parameters reach Ardour normalized: 0 and 1 are the Threshold's ends, 0 and 10.
local threshold = control("Threshold")
local function setThreshold(value)
    assert(ARDOUR.LuaAPI.set_processor_param(proc, threshold, value), "cannot set the Threshold")
    local now = ARDOUR.LuaAPI.get_processor_param(proc, threshold)
    assert(math.abs(now - value) < 1e-6, "the Threshold reads back as " .. tostring(now))
end

track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(3.5)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep(1)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)

local takes = 0
for region in track:playlist():region_list():iter() do
    local audio = region:to_audioregion()
    for c = 0, audio:n_channels() - 1 do
        print("take " .. audio:source(c):to_filesource():path())
        takes = takes + 1
    end
end
assert(takes == 2, "the recorded take has " .. takes .. " files, not 2")

setThreshold(0)
setLv2Threshold(0)
assert(Session:save_state("reference", false, false, false, false, false) == 0, "cannot save the reference snapshot")
setThreshold(1)
assert(Session:save_state("limited", false, false, false, false, false) == 0, "cannot save the limited snapshot")
setThreshold(0)
setLv2Threshold(10)
assert(Session:save_state("lv2-limited", false, false, false, false, false) == 0,
       "cannot save the lv2-limited snapshot")
