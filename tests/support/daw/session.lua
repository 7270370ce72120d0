-- One step of a product's session in Ardour's headless Lua tool, driven by
-- the daw test through its environment:
--   DAW_DIR      folder of the session and of the hand-shake files
--   DAW_KIND     "VST3" or "LXVST"
--   DAW_PLUGIN   the plug-in's name as the host lists it
--   DAW_PARAM    index of the parameter the step moves
--   DAW_LOW, DAW_HIGH  its ends (VST3 plain values, VST2 0..1)
--   DAW_TOP      the unit's value at DAW_HIGH (logged by "measure")
--   DAW_SETTINGS "index=value,..." set before "play" saves
--   DAW_STEP     "create", "play", "reload", "remove" or "measure"
-- The test and the script take turns through files in DAW_DIR: the script
-- writes "<name>.ready" and waits for "<name>.go" from the test.
io.stdout:setvbuf("no")

local dir = assert(os.getenv("DAW_DIR"), "DAW_DIR")
local kind = assert(os.getenv("DAW_KIND"), "DAW_KIND")
local step = assert(os.getenv("DAW_STEP"), "DAW_STEP")
local plugin_name = assert(os.getenv("DAW_PLUGIN"), "DAW_PLUGIN")
local moved = assert(tonumber(os.getenv("DAW_PARAM")), "DAW_PARAM")
local lo = assert(tonumber(os.getenv("DAW_LOW")), "DAW_LOW")
local hi = assert(tonumber(os.getenv("DAW_HIGH")), "DAW_HIGH")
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

-- What the host's window does while it is shown: it reads the parameters
-- back, which is when Ardour hands the values that went to the processor
-- to the plug-in's edit controller too (the headless tool has no window).
local function refresh(p, index)
  return ARDOUR.LuaAPI.get_processor_param(p, index, false)
end

local function set(p, index, value)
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

-- Every parameter's value, and every name, as the host holds them.
local function say_all(p, key)
  local plugin = p:to_insert():plugin(0)
  local values = {}
  local names = {}
  for i = 0, plugin:parameter_count() - 1 do
    values[#values + 1] = string.format("%.9g", refresh(p, i))
    names[#names + 1] = plugin:parameter_label(i)
  end
  say(key, table.unpack(values))
  say("names", table.unpack(names))
end

-- The step's own settings, before the save.
local function apply_settings(p)
  for index, value in string.gmatch(os.getenv("DAW_SETTINGS") or "", "(%d+)=([%d.eE+-]+)") do
    set(p, tonumber(index), tonumber(value))
    ARDOUR.LuaAPI.usleep(100000)
  end
end

AudioEngine:set_backend("None (Dummy)", "", "")

if step == "create" then
  assert(create_session(dir .. "/session", session_name, 48000), "create_session")
  local t = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true):front()
  local p = ARDOUR.LuaAPI.new_plugin(Session, plugin_name, ARDOUR.PluginType[kind], "")
  assert(not p:isnil(), "no " .. plugin_name .. " plug-in of kind " .. kind)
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
  for _, v in ipairs({ hi, lo, hi, lo }) do
    set(p, moved, v)
    ARDOUR.LuaAPI.usleep(150000)
  end
  ready("set")
  await("set")
  -- Session automation: a ramp over one second of playback.
  stop()
  Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(200000)
  local ctrl = p:to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, moved), false)
  local al = ctrl:alist()
  local rate = Session:nominal_sample_rate()
  al:add(Temporal.timepos_t(0), lo, false, true)
  al:add(Temporal.timepos_t(rate), hi, false, true)
  ctrl:set_automation_state(ARDOUR.AutoState.Play)
  play_for(p, moved, 1.5)
  ctrl:set_automation_state(ARDOUR.AutoState.Off)
  ready("automation")
  await("automation")
  -- A change made on the unit's panel shows in the session.
  ready("panel")
  await("panel")
  ARDOUR.LuaAPI.usleep(300000)
  say("panel", tostring(refresh(p, moved)))
  apply_settings(p)
  say_all(p, "saved")
  Session:save_state("", false, false, false, false, false)
  close_session()
  say("saved")
elseif step == "reload" then
  ready("loaded")
  await("paired")
  say("moved", tostring(refresh(p, moved)))
  say_all(p, "reloaded")
  close_session()
  say("closed")
elseif step == "measure" then
  -- Changes one at a time, each logged with the monotonic time (in µs) at
  -- which the session made it, for the benchmark to match with the unit.
  local top = assert(os.getenv("DAW_TOP"), "DAW_TOP")
  ready("loaded")
  await("paired")
  for i = 1, tonumber(os.getenv("DAW_CHANGES") or "40") do
    local up = i % 2 == 1
    local t = ARDOUR.LuaAPI.monotonic_time()
    set(p, moved, up and hi or lo)
    say("change", tostring(t), up and top or "0")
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
