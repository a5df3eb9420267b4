-- Shared by the scripts of the Ardour test; run by ardour7-lua after this file is loaded.
-- Settings come from the environment, set by the test driver.

QV = {}

function QV.env(name)
	local value = os.getenv(name)
	assert(value and value ~= "", "missing environment variable " .. name)
	return value
end

-- "key=value;key=value" into a list of { key, number }
function QV.pairs_of(text)
	local list = {}
	for key, value in string.gmatch(text or "", "([^;=]+)=([^;]+)") do
		list[#list + 1] = { key, tonumber(value) }
	end
	return list
end

function QV.start_engine()
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	assert(backend, "no dummy backend")
	-- the capture ports play this generator; what is recorded becomes the test's input
	backend:set_device_name("Pink Noise")
end

-- The plug-in's host controls by the name the test driver knows them by: for the LV2 the
-- parameter id at the end of the property URI, for the VST3 the parameter name.
function QV.controls(processor)
	local controls = {}
	local automatable = processor:to_automatable()
	for parameter in automatable:all_automatable_params():iter() do
		local control = automatable:automation_control(parameter, false)
		if not control:isnil() then
			local name = control:name()
			local id = string.match(name, "^property%-.*:([%w_]+)$")
			controls[id or name] = control
		end
	end
	return controls
end

-- The Quorvane insert of a track (the only plug-in the test puts there), or nil.
function QV.plugin_of(track)
	local processor = track:nth_plugin(0)
	if processor:isnil() then
		return nil
	end
	return processor
end

-- Lets the engine run a few cycles: parameter changes, mutes and transport requests take
-- effect in the process thread.
function QV.settle()
	assert(ARDOUR.LuaAPI.wait_for_process_callback(8, 10000), "the engine does not run")
end

-- Waits up to ten seconds for done() to hold.
function QV.wait_until(done, what)
	for _ = 1, 500 do
		if done() then
			return
		end
		ARDOUR.LuaAPI.usleep(20000)
	end
	assert(done(), "timed out waiting for " .. what)
end
