-- The session that gui-preset.sh opens in Ardour's GUI, made by Ardour's Lua interpreter: a new
-- 48 kHz session with one stereo track, "Voice", with DOD OVADOD inserted on it (before the
-- fader) at its defaults. Checks that the instance offers the factory presets that the GUI's
-- preset menus will list.
--
-- Environment: OVADOD_SESSION_DIR (must not exist yet), OVADOD_SESSION_NAME.

local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local C = dofile (here .. "common.lua")

C.run (function ()
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	if not backend then C.fail ("no dummy audio backend") end
	backend:set_device_name ("Silence")
	if not create_session (C.env ("OVADOD_SESSION_DIR"), C.env ("OVADOD_SESSION_NAME"), 48000) then
		C.fail ("could not create the session")
	end

	local info = nil
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.type == ARDOUR.PluginType.VST3 and p.name == C.PLUGIN_NAME then info = p end
	end
	if not info then C.fail ("Ardour's plug-in list has no VST3 named " .. C.PLUGIN_NAME) end

	local tracks = Session:new_audio_track (2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then C.fail ("could not add the track Voice") end
	local proc = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, ARDOUR.PluginType.VST3, "")
	if proc:isnil () then C.fail ("could not instantiate " .. C.PLUGIN_NAME) end
	if not tracks:front ():add_processor_by_index (proc, 0, nil, true) then C.fail ("could not insert the plug-in") end

	local plugin = proc:to_insert ():plugin (0)
	local found = {}
	for _, name in ipairs ({ "Subtle", "Lush", "Wide", "Vibrato", "Shimmer" }) do
		local p = plugin:preset_by_label (name)
		if p and p.valid then found[#found + 1] = name end
	end
	C.check (#found == 5, "the instance offers the five factory presets: " .. table.concat (found, ", "))

	Session:save_state ("", false, false, false, false, false)
	print ("saved " .. Session:path () .. "/" .. Session:name () .. ".ardour")
end)
