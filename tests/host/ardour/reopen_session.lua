-- Reopens the test session and prints every track's plug-in settings as the host now holds
-- them (an LV2's properties read 0: Ardour keeps no values of them), then saves one snapshot
-- per track in which only that track sounds.

dofile(os.getenv("QV_SCRIPTS") .. "/session_common.lua")

local dir = QV.env("QV_SESSION_DIR")
local name = QV.env("QV_SESSION_NAME")

QV.start_engine()
assert(load_session(dir, name), "cannot load the session")
QV.settle()

local tracks = {}
for track in Session:get_tracks():iter() do
	tracks[#tracks + 1] = track
	local plugin = QV.plugin_of(track)
	assert(plugin, track:name() .. " lost its plug-in")
	local controls = QV.controls(plugin)
	for _, setting in ipairs(QV.pairs_of(QV.env("QV_" .. track:name() .. "_SETTINGS"))) do
		local control = controls[setting[1]]
		local value = control and tostring(control:get_value()) or "missing"
		print(table.concat({ "QV value", track:name(), setting[1], value }, "|"))
	end
end

for _, solo in ipairs(tracks) do
	for _, track in ipairs(tracks) do
		track:mute_control():set_value(track == solo and 0 or 1, PBD.GroupControlDisposition.NoGroup)
	end
	-- The engine applies mutes in its next cycles: wait for them before saving.
	QV.wait_until(function()
		for _, track in ipairs(tracks) do
			if track:muted() ~= (track ~= solo) then
				return false
			end
		end
		return true
	end, "the mutes")
	Session:save_state(solo:name(), false, false, false, false, false)
end
close_session()
print("QV reopened")
