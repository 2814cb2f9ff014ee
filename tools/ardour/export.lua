-- Step 4, run by Ardour's Lua interpreter once per file: opens the saved session, leaves one track audible,
-- switches that track's DOD OVADOD on or off (Ardour's processor switch, as in the mixer strip)
-- and exports the session range plus a tail. Saves nothing, so a run can be repeated.
--
-- Environment: OVADOD_SESSION_DIR, OVADOD_SESSION_NAME, OVADOD_OUT, and
-- OVADOD_EXPORT (file name without .wav), OVADOD_TRACK (track name), OVADOD_PLUGIN ("on" or "off", or "none" for
-- a session without plug-ins).

local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local C = dofile (here .. "common.lua")

C.run (function ()
	local name = C.env ("OVADOD_EXPORT")
	local track_name = C.env ("OVADOD_TRACK")
	local active = C.env ("OVADOD_PLUGIN") == "on"

	C.open_session ()
	local track = C.track (track_name)
	if os.getenv ("OVADOD_PLUGIN") == "none" then
		-- bare-exports.sh: a session with no plug-in at all.
		if not track:nth_plugin (0):isnil () then C.fail (track_name .. " has a plug-in") end
		print (string.format ("%s: no plug-in, strict I/O %s", track_name, tostring (track:strict_io ())))
	else
		local insert = C.find_insert (track)
		if not insert then C.fail ("DOD OVADOD is not on " .. track_name) end
		if active then insert:activate () else insert:deactivate () end
		print (string.format ("%s: DOD OVADOD %s, I/O %d->%d, strict I/O %s", track_name, active and "on" or "off",
			insert:input_streams ():n_audio (), insert:output_streams ():n_audio (), tostring (track:strict_io ())))
	end
	C.solo (track_name)
	C.export (name, C.take_length (track) + C.TAIL)
end)
