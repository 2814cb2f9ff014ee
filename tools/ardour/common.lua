-- Helpers shared by the Lua steps (loaded with dofile).

local M = {}

-- Ardour's print does not flush; a crash would swallow the last lines.
local ardour_print = print
function print (...)
	ardour_print (...)
	io.stdout:flush ()
end

M.PLUGIN_NAME = "DOD OVADOD"
M.EXPORT_PRESET = "57566fdd-42e4-4ac7-8351-a3d7c88c5dfd" -- export/OVADOD float WAV.preset
M.TAIL = 24000 -- half a second after the take, for the feedback to ring out

function M.env (name)
	local value = os.getenv (name)
	if not value or value == "" then M.fail (name .. " not set") end
	return value
end

-- Ends the step at once (see M.run).
function M.fail (message)
	error (message, 0)
end

-- Runs a step: step () opens or creates the session and does the work. Then the session is
-- closed (the plug-in is deleted there) and the run ends with a line "finished: ok" or
-- "finished: failed", which tells run.sh a failed check from a crash. The interpreter has no
-- os.exit: a failed run ends with a Lua error, and the interpreter then exits with status 1.
--
-- The step's handles on the session's objects (tracks, inserts, controls) must be gone before
-- the session is: a handle that outlives close_session () is released when the interpreter
-- exits, and Ardour's destructors (IO, Stripable) then read the deleted session. They live in
-- step's own frame, not in the script's main chunk, because a chunk's locals cannot all be
-- dropped: a loop's locals stay in its registers after the loop, out of reach of Lua code but
-- not of the collector. Once step has returned, one full collection releases them all.
function M.run (step)
	local ok, err = pcall (step)
	if not ok then
		print ("FAIL: " .. tostring (err))
		M.failures = (M.failures or 0) + 1
	end
	collectgarbage ()
	close_session ()
	print (M.failures and "finished: failed" or "finished: ok")
	if M.failures then error (ok and (M.failures .. " failed checks") or err, 0) end
end

function M.check (condition, message)
	print ((condition and "ok:   " or "FAIL: ") .. message)
	if not condition then M.failures = (M.failures or 0) + 1 end
	return condition
end

-- Opens the session on the dummy backend with silent inputs, so only the takes are heard.
function M.open_session ()
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	if not backend then M.fail ("no dummy audio backend") end
	backend:set_device_name ("Silence")
	if not load_session (M.env ("OVADOD_SESSION_DIR"), M.env ("OVADOD_SESSION_NAME")) then
		M.fail ("could not load the session")
	end
	print (string.format ("session: %s, %d Hz, block %d", Session:name (), Session:nominal_sample_rate (), backend:buffer_size ()))
	return backend
end

function M.track (name)
	local route = Session:route_by_name (name)
	if route:isnil () then M.fail ("no track " .. name) end
	return route
end

-- The first DOD OVADOD insert on a route, or nil.
function M.find_insert (route)
	local i = 0
	while true do
		local proc = route:nth_plugin (i)
		if proc:isnil () then return nil end
		local insert = proc:to_insert ()
		if insert:plugin (0):name () == M.PLUGIN_NAME then return insert end
		i = i + 1
	end
end

-- The plug-in's own ranges, to read Ardour's normalised values in the units the editor shows.
M.RANGES = {
	Rate = { 0.05, 8.0, 0.4, " Hz" },
	Depth = { 0.0, 10.0, 1.0, " ms" },
	Feedback = { 0.0, 90.0, 1.0, " %" },
	Mix = { 0.0, 100.0, 1.0, " %" },
}

function M.plain (label, normalised)
	local r = M.RANGES[label]
	if not r then return normalised >= 0.5 and "on" or "off" end
	return string.format ("%.2f%s", r[1] + (r[2] - r[1]) * normalised ^ (1 / r[3]), r[4])
end

function M.normalised (label, plain)
	local r = M.RANGES[label]
	return ((plain - r[1]) / (r[2] - r[1])) ^ r[3]
end

-- The plug-in's control inputs as Ardour sees them: index, label, descriptor, current value.
function M.controls (insert)
	local plugin = insert:plugin (0)
	local list = {}
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then
			local _, t = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
			local control = insert:to_automatable ():automation_control (
				Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i), false)
			list[#list + 1] = {
				index = i,
				label = plugin:parameter_label (i),
				desc = t[2],
				value = control:isnil () and 0 / 0 or control:get_value (),
				control = control,
			}
		end
	end
	return list
end

function M.control (insert, label)
	for _, c in ipairs (M.controls (insert)) do
		if c.label == label then return c end
	end
	M.fail ("no parameter " .. label)
end

function M.print_controls (insert)
	print (string.format ("  %-3s %-10s %6s %6s %9s %6s %6s %6s %6s  %-10s %s", "#", "label", "lower", "upper", "default",
		"toggle", "log", "int", "enum", "value", "in the plug-in's units"))
	for _, c in ipairs (M.controls (insert)) do
		local d = c.desc
		print (string.format ("  %-3d %-10s %6.3g %6.3g %9.6g %6s %6s %6s %6s  %-10.6g %s", c.index, c.label, d.lower, d.upper,
			d.normal, tostring (d.toggled), tostring (d.logarithmic), tostring (d.integer_step), tostring (d.enumeration),
			c.value, M.plain (c.label, c.value)))
	end
end

function M.export (name, range_end)
	local export = Session:simple_export ()
	if not export:set_preset (M.EXPORT_PRESET) then M.fail ("export preset not found (is it in the config's export folder?)") end
	export:set_name (name)
	export:set_folder (M.env ("OVADOD_OUT"))
	export:set_range (0, range_end)
	local ok = export:run_export ()
	M.check (ok, string.format ("export %s.wav (%d samples)", name, range_end))
	return ok
end

-- Mutes every track but the one named (every track stays audible when name is nil), so that an
-- export holds one track only. Ardour applies a mute later, in its process thread: wait until
-- every track's mute has taken effect, or on a busy machine an export may hold every track.
function M.solo (name)
	local function wanted (route) return name ~= nil and route:name () ~= name end
	for route in Session:get_tracks ():iter () do
		route:mute_control ():set_value (wanted (route) and 1 or 0, PBD.GroupControlDisposition.NoGroup)
	end
	for _ = 1, 200 do
		local settled = true
		for route in Session:get_tracks ():iter () do
			if route:muted () ~= wanted (route) then settled = false end
		end
		if settled then
			sleep (0.2) -- a few process cycles, for the mute's gain to reach zero
			return
		end
		sleep (0.05)
	end
	M.fail ("the tracks' mutes did not take effect within 10 s")
end

function M.take_length (route)
	local regions = route:to_track ():playlist ():region_list ():table ()
	return regions[1]:position ():samples () + regions[1]:length ():samples ()
end

return M
