-- Step 5, run by another Lua interpreter: reopens the saved session, checks that DOD OVADOD came back
-- on every track with the values mix.lua saved (OVADOD_OUT/saved-TRACK.txt), and exports the
-- stereo track again ("reopened-chorus"). Saves nothing, so a run can be repeated.
--
-- Environment: OVADOD_SESSION_DIR, OVADOD_SESSION_NAME, OVADOD_OUT.

local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local C = dofile (here .. "common.lua")

C.run (function ()
	local out = C.env ("OVADOD_OUT")

	C.open_session ()

	C.check (C.find_insert (C.track ("Mono")) ~= nil and C.find_insert (C.track ("MonoFlex")) ~= nil,
		"DOD OVADOD is back on the mono tracks")

	-- "Voice" had a preset loaded before its values were changed, "Plain" had none.
	for _, track in ipairs ({ "Voice", "Plain" }) do
		local insert = C.find_insert (C.track (track))
		if not insert then C.fail ("DOD OVADOD is not on the " .. track .. " track after reopening") end
		C.check (insert:enabled (), "the " .. track .. " track's DOD OVADOD is active")
		print (string.format ("%s: %s by %s, I/O %d->%d", track, insert:plugin (0):name (), insert:plugin (0):maker (),
			insert:input_streams ():n_audio (), insert:output_streams ():n_audio ()))
		print ("parameters after reopening:")
		C.print_controls (insert)

		local saved = {}
		for line in io.lines (out .. "/saved-" .. track .. ".txt") do
			local index, label, value = line:match ("^(%d+)\t([^\t]*)\t(%S+)$")
			saved[tonumber (index)] = { label = label, value = tonumber (value) }
		end
		local now = {}
		for _, c in ipairs (C.controls (insert)) do now[c.index] = c end
		for index = 0, #saved do
			local s, c = saved[index], now[index]
			C.check (c and c.label == s.label and math.abs (c.value - s.value) < 1e-6, string.format (
				"%s %s restored: saved %s, reopened %s", track, s.label, C.plain (s.label, s.value),
				c and C.plain (c.label, c.value) or "missing"))
		end
		local last = insert:plugin (0):last_preset ()
		print (string.format ("%s: last preset after reopening: %s %s", track, last.valid and last.label or "none",
			last.valid and last.uri or ""))
	end

	local voice = C.track ("Voice")
	C.solo ("Voice")
	C.export ("reopened-chorus", C.take_length (voice) + C.TAIL)
end)
