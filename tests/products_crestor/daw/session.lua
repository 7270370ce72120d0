-- One step of a vtCrestor session in Ardour's headless Lua tool, driven by
-- the daw test through its environment:
--   DAW_DIR     folder of the session and of the hand-shake files
--   DAW_KIND    "VST3" or "LXVST"
--   DAW_STEP    "create", "play", "reload", "remove" or "measure"
-- The test and the script take turns through files in DAW_DIR: the script
-- writes "<name>.ready" and waits for "<name>.go" from the test.
io.stdout:setvbuf("no")

local dir = assert(os.getenv("DAW_DIR"), "DAW_DIR")
local kind = assert(os.getenv("DAW_KIND"), "DAW_KIND")
local step = assert(os.getenv("DAW_STEP"), "DAW_STEP")
local session_name = "daw"

-- Results go to DAW_DIR/log.txt, one tab-separated line each.
local function say(...)
  local f = assert(io.open(dir .. "/log.txt", "a"))
  f:write(table.concat({ "DAW", ... }, "\t"), "\n")
  f:close()
end

local function ready(name, text)
  local f = assert(io.open(dir .. "/" .. name .. ".ready", "w"))
  f:write(text or "")
  f:close()
end

-- Waits for the test's go-ahead; gives up after a generous deadline so that
-- a test that died never leaves the session tool behind.
local function await(name)
  for _ = 1, 120 * 20 do
    local f = io.open(dir .. "/" .. name .. ".go", "r")
    if f then
      f:close()
      return
    end
    ARDOUR.LuaAPI.usleep(50000)
  end
  error("no go-ahead for " .. name)
end

local function roll()
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
end

local function stop()
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(200000)
end

local function plugin_of_track()
  local p = Session:route_by_name("T"):nth_plugin(0)
  assert(not p:isnil(), "the track holds no plug-in")
  return p
end

-- "Input HPF Freq": its id is its index in both hosts' lists (VST2 hosts
-- show names cut to seven characters, so it is not found by name).
local hpf = 3

-- What the host's window does while it is shown: it reads the parameters
-- back, which is when Ardour hands the values that went to the processor
-- to the plug-in's edit controller too (the headless tool has no window).
local function refresh(p, index)
  return ARDOUR.LuaAPI.get_processor_param(p, index, false)
end

-- VST3 parameters are set in their plain units, VST2 ones in 0..1.
local function set(p, index, plain, normalized)
  local value = kind == "VST3" and plain or normalized
  assert(ARDOUR.LuaAPI.set_processor_param(p, index, value), "set parameter " .. index)
  refresh(p, index)
end

-- Plays for `seconds`, refreshing parameter `index` as the host's window
-- would (every 20 ms).
local function play_for(p, index, seconds)
  roll()
  for _ = 1, seconds * 50 do
    refresh(p, index)
    ARDOUR.LuaAPI.usleep(20000)
  end
  stop()
end

AudioEngine:set_backend("None (Dummy)", "", "")

if step == "create" then
  assert(create_session(dir .. "/session", session_name, 48000), "create_session")
  local t = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true):front()
  local p = ARDOUR.LuaAPI.new_plugin(Session, "vtCrestor", ARDOUR.PluginType[kind], "")
  assert(not p:isnil(), "no vtCrestor plug-in of kind " .. kind)
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "add_processor_by_index")
  Session:save_state("", false, false, false, false, false)
  close_session()
  say("created")
  return
end

assert(load_session(dir .. "/session", session_name), "load_session")
local p = plugin_of_track()
roll()

if step == "play" then
  ready("loaded")
  await("paired")
  -- Changes from the session, one at a time.
  for _, v in ipairs({ { 200, 1.0 }, { 11, 0.0 }, { 200, 1.0 }, { 11, 0.0 } }) do
    set(p, hpf, v[1], v[2])
    ARDOUR.LuaAPI.usleep(150000)
  end
  ready("set")
  await("set")
  -- Session automation: a ramp over one second of playback.
  stop()
  Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(200000)
  local idx = hpf
  local ctrl = p:to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, idx), false)
  local al = ctrl:alist()
  local rate = Session:nominal_sample_rate()
  local lo, hi = 11, 200
  if kind ~= "VST3" then lo, hi = 0.0, 1.0 end
  al:add(Temporal.timepos_t(0), lo, false, true)
  al:add(Temporal.timepos_t(rate), hi, false, true)
  ctrl:set_automation_state(ARDOUR.AutoState.Play)
  play_for(p, idx, 1.5)
  ctrl:set_automation_state(ARDOUR.AutoState.Off)
  ready("automation")
  await("automation")
  -- A change made on the unit's panel shows in the session.
  ready("panel")
  await("panel")
  ARDOUR.LuaAPI.usleep(300000)
  say("panel", tostring(refresh(p, idx)))
  Session:save_state("", false, false, false, false, false)
  close_session()
  say("saved")
elseif step == "reload" then
  ready("loaded")
  await("paired")
  say("hpf", tostring(refresh(p, hpf)))
  close_session()
  say("closed")
elseif step == "measure" then
  -- Changes one at a time, each logged with the monotonic time (in µs) at
  -- which the session made it, for the benchmark to match with the unit.
  ready("loaded")
  await("paired")
  for i = 1, tonumber(os.getenv("DAW_CHANGES") or "40") do
    local top = i % 2 == 1
    local t = ARDOUR.LuaAPI.monotonic_time()
    set(p, hpf, top and 200 or 11, top and 1.0 or 0.0)
    say("change", tostring(t), top and "41" or "0")
    ARDOUR.LuaAPI.usleep(100000)
  end
  ready("measured")
  await("measured")
  close_session()
elseif step == "remove" then
  ready("loaded")
  await("paired")
  local route = Session:route_by_name("T")
  assert(route:remove_processor(p, nil, true) == 0, "remove_processor")
  p = nil
  collectgarbage()
  ARDOUR.LuaAPI.usleep(500000)
  ready("removed")
  await("removed")
  close_session()
  say("closed")
end
