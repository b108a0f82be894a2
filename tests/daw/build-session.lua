-- Builds the real-DAW test's session in ardour7-lua: one stereo track with the plug-in on it as a
-- VST3 and then as an LV2 (whose controls must show the plug-in's values, at load and through an
-- automation pass), and a placeholder take recorded on the Dummy backend (Ardour 7.3's Lua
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

-- The LV2's parameters are control ports: Ardour reads each one's range and default from the
-- bundle's metadata, and its controls show the plug-in's values from the start.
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
local lv2Defaults = { { "Input Gain", -84, 12, -6 }, { "Threshold", 0, 10, 0 }, { "Time Constant", 0, 5, 0 },
                      { "Mix", 0, 100, 100 }, { "Output", -20, 20, 0 }, { "Sidechain Filter", 0, 1000, 0 },
                      { "DC Threshold", 0, 100, 50 } }
for _, expected in ipairs(lv2Defaults) do
    local ac = lv2Control(expected[1])
    local desc = ac:desc()
    assert(desc.lower == expected[2] and desc.upper == expected[3] and desc.normal == expected[4],
           string.format("Ardour reads the LV2's %s as %g to %g, default %g", expected[1], desc.lower, desc.upper,
                         desc.normal))
    assert(math.abs(ac:get_value() - expected[4]) < 1e-6,
           string.format("Ardour shows the LV2's %s at %g on loading, not %g", expected[1], ac:get_value(), expected[4]))
end

local function setLv2Threshold(value)
    local ac = lv2Control("Threshold")
    ac:set_value(value, PBD.GroupControlDisposition.NoGroup)
    assert(math.abs(ac:get_value() - value) < 1e-6, "the LV2's Threshold reads back as " .. tostring(ac:get_value()))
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

-- An automation pass: Ardour plays an Input Gain lane of -20 dB into the LV2's port, and its control
-- shows that value; back in manual mode, the control takes the default again.
local gain = lv2Control("Input Gain")
local lane = gain:alist()
lane:add(Temporal.timepos_t(0), -20, false, false)
lane:add(Temporal.timepos_t(48000 * 4), -20, false, false)
gain:set_automation_state(ARDOUR.AutoState.Play)
Session:goto_start(false)
sleep(0.5)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(1)
local automated = gain:get_value()
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep(0.5)
assert(math.abs(automated + 20) < 1e-3, "during the automation pass Ardour shows the LV2's Input Gain at " .. automated)
gain:set_automation_state(ARDOUR.AutoState.Off)
gain:set_value(-6, PBD.GroupControlDisposition.NoGroup)
assert(math.abs(gain:get_value() + 6) < 1e-6, "after the automation pass the LV2's Input Gain reads " .. gain:get_value())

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
