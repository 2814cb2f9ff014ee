-- Step 1, run by Ardour's Lua interpreter: a new 48 kHz session with two stereo tracks, "Voice" and "Plain",
-- and two mono tracks, "Mono" with strict I/O (what Ardour's add-track dialog makes by default) and "MonoFlex"
-- without, each recording one take from the dummy backend's inputs. The takes are placeholders:
-- place_clip.py then writes the clip into their files, since the headless interpreter has no
-- file import (that lives in the editor).
--
-- Environment: OVADOD_SESSION_DIR (must not exist yet), OVADOD_SESSION_NAME, OVADOD_TAKE_SECONDS.

local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local C = dofile (here .. "common.lua")

C.run (function ()
	local fail = C.fail
	local dir = C.env ("OVADOD_SESSION_DIR")
	local name = C.env ("OVADOD_SESSION_NAME")
	local seconds = tonumber (os.getenv ("OVADOD_TAKE_SECONDS") or "2")

	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	if not backend then fail ("no dummy audio backend") end
	backend:set_device_name ("Pink Noise")

	local session = create_session (dir, name, 48000)
	if not session then fail ("could not create the session in " .. dir) end
	print (string.format ("session: %s, %d Hz, backend %s, device %s, block %d",
		Session:name (), Session:nominal_sample_rate (), AudioEngine:current_backend_name (),
		backend:device_name (), backend:buffer_size ()))

	local function add_track (inputs, track_name, first_capture, strict_io)
		local tracks = Session:new_audio_track (inputs, 2, nil, 1, track_name,
			ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
		if tracks:size () ~= 1 then fail ("could not add track " .. track_name) end
		local track = tracks:front ()
		track:set_strict_io (strict_io)
		for i = 0, inputs - 1 do
			track:input ():audio (i):connect ("system:capture_" .. (first_capture + i))
		end
		track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
		return track
	end

	local tracks = { add_track (2, "Voice", 1, true), add_track (2, "Plain", 5, true), add_track (1, "Mono", 3, true),
		add_track (1, "MonoFlex", 4, false) }

	Session:maybe_enable_record (false)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	-- Roll until the takes are long enough, not for a fixed time: on a busy machine the transport
	-- starts late.
	local wanted = seconds * Session:nominal_sample_rate ()
	for _ = 1, math.ceil (seconds * 10) + 600 do
		if Session:transport_rolling () and Session:transport_sample () >= wanted then break end
		sleep (0.1)
	end
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	for _ = 1, 50 do
		if not Session:transport_rolling () then break end
		sleep (0.1)
	end
	sleep (0.5) -- let the butler finish writing the take
	for _, track in ipairs (tracks) do
		track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
		local regions = track:playlist ():region_list ():table ()
		if #regions ~= 1 then fail (track:name () .. " has " .. #regions .. " regions after recording") end
		local region = regions[1]
		print (string.format ("take: %s on %s, %d samples at %d", region:name (), track:name (),
			region:length ():samples (), region:position ():samples ()))
	end

	Session:save_state ("", false, false, false, false, false)
	print ("recorded")
end)
