-- Ardour 7, headless (ardour7-lua), with the LV2 plug-in on a track. Phase "create" makes a session on
-- the dummy backend, checks what a fresh instance shows, the hall names and a preset, and saves it;
-- phase "reopen" loads the saved session and checks that every value came back. PRESET names the hall
-- preset to load (Cathedral L by default); HALL_BY_CONTROL, a hall index, is then chosen with the host's
-- Algorithm control. The values are
-- written to VALUES_FILE (create) and compared with it (reopen).
io.stdout:setvbuf ("line")
local phase, dir, name = os.getenv ("PHASE"), os.getenv ("SESSION_DIR"), os.getenv ("SESSION_NAME")
local valuesFile = os.getenv ("VALUES_FILE")
local uri = "https://sorvane.example.org/plugins/reverb-free-demo"
local failures = 0

local function check (ok, what)
	if ok then print ("ok: " .. what) else print ("FAILED: " .. what); failures = failures + 1 end
end

ARDOUR.config ():set_hide_dummy_backend (false)
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_device_name ("Silence")
AudioEngine:set_sample_rate (48000)
AudioEngine:start (false)

-- Control number to value, by label, for the plug-in's own parameters.
local function values (insert)
	local plugin, result = insert:plugin (0), {}
	for n = 0, plugin:parameter_count () - 1 do
		local j, refs = plugin:nth_parameter (n, false)
		if refs[2] and plugin:parameter_is_control (j) and plugin:parameter_is_input (j) then
			local label = plugin:parameter_label (j)
			if label ~= "Free Wheeling" and label ~= "Enabled" then
				result[label] = { value = ARDOUR.LuaAPI.get_plugin_insert_param (insert, n, false), port = j, n = n }
			end
		end
	end
	return result
end

local function near (a, b) return math.abs (a - b) <= 1e-4 * math.max (1, math.abs (b)) end

if phase == "create" then
	create_session (dir, name, 48000)
	local track = Session:new_audio_track (2, 2, nil, 1, "Reverb", -1, ARDOUR.TrackMode.Normal, true):front ()
	local source = ARDOUR.LuaAPI.new_plugin (Session, "SinGen", ARDOUR.PluginType.Lua, "")
	track:add_processor_by_index (source, 0, nil, true)
	local proc = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
	check (not proc:isnil (), "Ardour finds the plug-in by its URI")
	track:add_processor_by_index (proc, 1, nil, true)
	local insert = proc:to_insert ()
	local plugin = insert:plugin (0)

	local fresh = values (insert)
	local count = 0
	for label, v in pairs (fresh) do
		count = count + 1
		local _, pd = plugin:get_parameter_descriptor (v.port, ARDOUR.ParameterDescriptor ())
		check (near (v.value, pd[2].normal), "a fresh instance shows the default of " .. label .. " (" .. v.value .. ")")
	end
	check (count == 38, "38 parameters (" .. count .. ")")
	check (near (fresh["Decay"].value, 2.5) and near (fresh["Mix"].value, 100), "Decay 2.5 s and Mix 100 %")

	local _, pd = plugin:get_parameter_descriptor (fresh["Algorithm"].port, ARDOUR.ParameterDescriptor ())
	local names = ARDOUR.LuaAPI.desc_scale_points (pd[2])
	local hallCount = 0
	for label, value in pairs (names) do hallCount = hallCount + 1 end
	check (pd[2].enumeration and hallCount == 24, "Algorithm offers the 24 halls (" .. hallCount .. ")")
	check (names["Cathedral L"] == 20 and names["Concert Hall S"] == 0, "the halls at their indices")

	local presetName = os.getenv ("PRESET") or "Cathedral L"
	local preset = plugin:preset_by_label (presetName)
	check (preset ~= nil and preset.valid, "the preset " .. presetName)
	plugin:load_preset (preset)
	local recalled = values (insert)
	if presetName == "Cathedral L" then
		check (near (recalled["Algorithm"].value, 20), "the preset sets Algorithm (" .. recalled["Algorithm"].value .. ")")
		check (near (recalled["Decay"].value, 6.8), "the preset sets Decay (" .. recalled["Decay"].value .. ")")
		check (near (recalled["Space Size"].value, 100), "the preset sets Space Size")
	end

	ARDOUR.LuaAPI.set_processor_param (proc, recalled["Mix"].n, 40)
	-- Optionally a second hall chosen with the host's Algorithm control: the plug-in recalls it, while
	-- the host's other controls keep Cathedral L's values.
	local hallByControl = tonumber (os.getenv ("HALL_BY_CONTROL") or "")
	if hallByControl then
		-- The plug-in runs only while the transport rolls here: let it take the preset first, then the
		-- hall, each over several blocks.
		local function rollOn ()
			local from = Session:transport_sample ()
			for _ = 1, 500 do
				if Session:transport_sample () > from + 8192 then return end
				ARDOUR.LuaAPI.usleep (10000)
			end
			check (false, "the transport rolls")
		end
		Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
		rollOn ()
		ARDOUR.LuaAPI.set_processor_param (proc, recalled["Algorithm"].n, hallByControl)
		rollOn ()
		Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
		for _ = 1, 100 do
			if not Session:transport_rolling () then break end
			ARDOUR.LuaAPI.usleep (10000)
		end
	end
	-- Two seconds for the export, as a range the shell script turns into the session range.
	Session:locations ():add_range (Temporal.timepos_t (0), Temporal.timepos_t (2 * 48000))
	Session:save_state ("", false, false, false, false, false)

	local file = io.open (valuesFile, "w")
	for label, v in pairs (values (insert)) do file:write (label .. "=" .. string.format ("%.9g", v.value) .. "\n") end
	file:close ()
else
	load_session (dir, name)
	local route = Session:route_by_name ("Reverb")
	check (not route:isnil (), "the track is back")
	local insert = route:nth_plugin (1):to_insert ()
	local reopened = values (insert)
	local count = 0
	for line in io.lines (valuesFile) do
		local label, value = line:match ("^(.-)=(.*)$")
		count = count + 1
		check (reopened[label] ~= nil and near (reopened[label].value, tonumber (value)),
		       "after reopening, " .. label .. " = " .. value)
	end
	check (count == 38, "38 saved values")
	Session:save_state ("", false, false, false, false, false)
end

close_session ()
if failures > 0 then os.exit (1) end
