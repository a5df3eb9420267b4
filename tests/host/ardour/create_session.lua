-- Creates the test session: a tempo other than 120 BPM, stereo tracks recording the dummy
-- backend's generator for a few seconds, then the plug-in on each track with its parameters
-- set through the host's controls. Saves and closes.

dofile(os.getenv("QV_SCRIPTS") .. "/session_common.lua")

local dir = QV.env("QV_SESSION_DIR")
local name = QV.env("QV_SESSION_NAME")
local bpm = tonumber(QV.env("QV_BPM"))
local seconds = tonumber(QV.env("QV_RECORD_SECONDS"))

QV.start_engine()
assert(create_session(dir, name, 48000), "cannot create the session")
print("QV block size", Session:get_block_size())

local tempo_map = Temporal.TempoMap.fetch_writable()
tempo_map:set_tempo(Temporal.Tempo(bpm, bpm, 4), Temporal.timepos_t(0))
Temporal.TempoMap.update(tempo_map)

-- No fades at the regions' ends: the comparison starts at the first sample.
Session:cfg():set_use_region_fades(false)

-- One track per format, in the order of QV_FORMATS ("LV2", "VST3").
local formats = {}
for format in string.gmatch(QV.env("QV_FORMATS"), "[^,]+") do
	formats[#formats + 1] = format
end

local tracks = Session:new_audio_track(2, 2, nil, #formats, "Q", ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == #formats, "cannot create the tracks")

-- The take starts a little into the session, which starts at 0: the plug-in then runs on
-- silence first, rolling, as in the renderer. (Ardour pre-rolls the plug-ins of an export on
-- silence with the transport stopped, which leaves smoothed controls in other states than a
-- cold start; they meet again during that silence.)
local lead_in = math.floor(tonumber(QV.env("QV_LEAD_IN_SECONDS")) * Session:nominal_sample_rate())
Session:request_locate(lead_in, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
QV.settle()

for track in tracks:iter() do
	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
end
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
-- The takes become regions once the butler has finished writing them.
QV.wait_until(function()
	for track in tracks:iter() do
		if track:playlist():region_list():size() == 0 then
			return false
		end
	end
	return not Session:transport_rolling()
end, "the recorded regions")
for track in tracks:iter() do
	track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
end
Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
QV.settle()

local k = 1
for track in tracks:iter() do
	local format = formats[k]
	k = k + 1
	track:set_name(format)
	-- The recording is the track's input for the renderer too: where it starts and its files.
	local regions = track:playlist():region_list()
	assert(regions:size() == 1, format .. " recorded " .. regions:size() .. " regions")
	local region
	for r in regions:iter() do
		region = r:to_audioregion()
	end
	assert(region:position():samples() == lead_in and region:start():samples() == 0,
		"the take starts at " .. region:position():samples() .. ", not " .. lead_in)
	for c = 0, region:n_channels() - 1 do
		print(table.concat({ "QV take", format, c, region:source(c):to_filesource():path() }, "|"))
	end

	local plugin
	if format == "LV2" then
		plugin = ARDOUR.LuaAPI.new_plugin(Session, QV.env("QV_LV2_URI"), ARDOUR.PluginType.LV2, "")
	else
		plugin = ARDOUR.LuaAPI.new_plugin(Session, QV.env("QV_VST3_ID"), ARDOUR.PluginType.VST3, "")
	end
	assert(not plugin:isnil(), "cannot load the " .. format)
	assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "cannot insert the " .. format)

	-- No pin changes: the LV2 takes the transport through an input of its own, which Ardour
	-- feeds on an audio track too.
	local controls = QV.controls(plugin)
	for _, setting in ipairs(QV.pairs_of(QV.env("QV_" .. format .. "_SETTINGS"))) do
		local control = controls[setting[1]]
		assert(control, format .. " has no control " .. setting[1])
		control:set_value(setting[2], PBD.GroupControlDisposition.NoGroup)
	end
end
QV.settle()

-- The session (and so the export) starts off the beat, so that the sequencers' phase comes
-- from the host's position.
local range = Session:locations():session_range_location()
range:set_start(Temporal.timepos_t(tonumber(QV.env("QV_START_SAMPLE"))), true)
print("QV session range", range:start():samples(), range:_end():samples())

Session:save_state("", false, false, false, false, false)
close_session()
print("QV created")
