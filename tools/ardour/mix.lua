-- Step 3, run by Ardour's Lua interpreter: opens the session with the clip on its takes, finds DOD OVADOD among
-- the scanned plug-ins, inserts it on every track, lists its parameters and presets, loads a preset
-- and sets parameters on the stereo track "Voice", sets the same parameters without a preset on
-- the stereo track "Plain", exports "Voice" ("voice-chorus") and saves the session with the
-- settings the next steps expect back. One export per run: Ardour 7.3's
-- interpreter corrupts its heap now and then around exports (also with no plug-in at all), and
-- the fewer exports a run makes, the less often run.sh has to retry it.
--
-- Environment: OVADOD_SESSION_DIR, OVADOD_SESSION_NAME, OVADOD_OUT (export folder and notes).

local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local C = dofile (here .. "common.lua")

C.run (function ()
	local out = C.env ("OVADOD_OUT")

	C.open_session ()

	-- What the scan found.
	local info = nil
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.type == ARDOUR.PluginType.VST3 and p.name == C.PLUGIN_NAME then info = p end
	end
	if not info then C.fail ("Ardour's plug-in list has no VST3 named " .. C.PLUGIN_NAME) end
	print (string.format ("scan: %s by %s, category %s, id %s, %d in / %d out", info.name, info.creator, info.category,
		info.unique_id, info.n_inputs:n_audio (), info.n_outputs:n_audio ()))
	C.check (info.creator == "DIZ Azozo", "maker is DIZ Azozo")

	local function insert_on (route)
		local proc = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, ARDOUR.PluginType.VST3, "")
		if proc:isnil () then C.fail ("could not instantiate " .. C.PLUGIN_NAME) end
		if not route:add_processor_by_index (proc, 0, nil, true) then C.fail ("could not insert on " .. route:name ()) end
		local insert = proc:to_insert ()
		local plugin = insert:plugin (0)
		print (string.format ("inserted on %s: %s by %s (%s), I/O %d->%d (plug-in's own %d->%d), latency %d",
			route:name (), plugin:name (), plugin:maker (), ARDOUR.PluginType.name (insert:type ()),
			insert:input_streams ():n_audio (), insert:output_streams ():n_audio (),
			insert:natural_input_streams ():n_audio (), insert:natural_output_streams ():n_audio (),
			insert:signal_latency ()))
		return insert
	end

	local voice = C.track ("Voice")
	local range_end = C.take_length (voice) + C.TAIL

	local insert = insert_on (voice)
	local plugin = insert:plugin (0)
	print ("parameters as Ardour sees them (defaults):")
	C.print_controls (insert)

	-- The plug-in browser's list (PluginInfo) and the instance's own preset lookup.
	local listed = 0
	for p in info:get_presets ():iter () do
		listed = listed + 1
		print (string.format ("  browser preset %-10s %s", p.label, p.uri))
	end
	print (string.format ("presets in the plug-in browser's list: %d", listed))
	local found = 0
	for _, name in ipairs ({ "Subtle", "Lush", "Wide", "Vibrato", "Shimmer" }) do
		local p = plugin:preset_by_label (name)
		if p and p.valid then
			found = found + 1
			print (string.format ("  instance preset %-10s %s%s", p.label, p.uri, p.user and " (user)" or " (factory)"))
		end
	end
	C.check (found == 5, "the instance offers the five factory presets")

	-- Ardour applies a preset through the plug-in's program parameter; the new values reach Ardour's
	-- controls a moment later. A value set before they arrive is overwritten by the preset.
	local function wait_for (label, plain)
		for _ = 1, 30 do
			if math.abs (C.control (insert, label).value - C.normalised (label, plain)) < 1e-4 then return true end
			sleep (0.1)
		end
		return false
	end

	local lush = plugin:preset_by_label ("Lush")
	if C.check (lush and lush.valid, "preset Lush is offered") then
		C.check (plugin:load_preset (lush), "preset Lush loads")
		C.check (wait_for ("Rate", 0.9) and wait_for ("Depth", 6) and wait_for ("Feedback", 15) and wait_for ("Mix", 55),
			"Ardour's controls show Lush (0.90 Hz, 6 ms, 15 %, 55 %)")
		print ("after loading Lush:")
		C.print_controls (insert)
	end

	-- A musician's setting on top of the preset: all wet, more feedback. Ardour hands VST3
	-- parameters over normalised (0 to 1), as the plug-in reports them.
	C.control (insert, "Mix").control:set_value (C.normalised ("Mix", 100), PBD.GroupControlDisposition.NoGroup)
	C.control (insert, "Feedback").control:set_value (C.normalised ("Feedback", 40), PBD.GroupControlDisposition.NoGroup)
	sleep (0.5)
	C.check (wait_for ("Mix", 100) and wait_for ("Feedback", 40) and wait_for ("Rate", 0.9),
		"Mix 100 % and Feedback 40 % stick, Rate stays 0.90 Hz")
	print ("after setting Mix 100 % and Feedback 40 %:")
	C.print_controls (insert)

	C.solo ("Voice")
	C.export ("voice-chorus", range_end)
	C.solo (nil)

	-- The same settings, straight from the defaults, no preset.
	local plain = insert_on (C.track ("Plain"))
	C.control (plain, "Mix").control:set_value (C.normalised ("Mix", 100), PBD.GroupControlDisposition.NoGroup)
	C.control (plain, "Feedback").control:set_value (C.normalised ("Feedback", 40), PBD.GroupControlDisposition.NoGroup)
	sleep (0.5)

	-- The mono tracks keep the plug-in's defaults.
	insert_on (C.track ("Mono"))
	insert_on (C.track ("MonoFlex"))

	-- What the project should bring back.
	for track, i in pairs ({ Voice = insert, Plain = plain }) do
		local notes = io.open (out .. "/saved-" .. track .. ".txt", "w")
		for _, c in ipairs (C.controls (i)) do
			notes:write (string.format ("%d\t%s\t%.9g\n", c.index, c.label, c.value))
		end
		notes:close ()
	end

	Session:save_state ("", false, false, false, false, false)
	print ("saved " .. Session:path () .. "/" .. Session:name () .. ".ardour")
end)
