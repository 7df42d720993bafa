-- wrk script of the busy-connection mix, a second opinion on orvanti-load's figures:
--   wrk -t4 -c64 -d20s --latency -s server/bench/mix.lua http://127.0.0.1:PORT
-- 50 % uploads (about 1 KB records, every board's score changed), 40 % rank requests, 10 %
-- leaderboards, over 100,000 accounts. MIX=U,R,B changes the shares.

local b64chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

local function base64(s)
  local out = {}
  for i = 1, #s, 3 do
    local a, b, c = s:byte(i, i + 2)
    local n = a * 65536 + (b or 0) * 256 + (c or 0)
    local c1 = math.floor(n / 262144) % 64
    local c2 = math.floor(n / 4096) % 64
    local c3 = math.floor(n / 64) % 64
    local c4 = n % 64
    out[#out + 1] = b64chars:sub(c1 + 1, c1 + 1) .. b64chars:sub(c2 + 1, c2 + 1) ..
        (b and b64chars:sub(c3 + 1, c3 + 1) or "=") .. (c and b64chars:sub(c4 + 1, c4 + 1) or "=")
  end
  return table.concat(out)
end

-- The server's reference clock is UTC-8; only the current keys count on a board.
local t = os.date("!*t", os.time() - 8 * 3600)
local day = t.yday - 1
local week = math.floor(day / 7)
local month = t.month

local shares = { 50, 40, 10 }
local mix = os.getenv("MIX")
if mix then
  local u, r, b = mix:match("(%d+),(%d+),(%d+)")
  shares = { tonumber(u), tonumber(r), tonumber(b) }
end
local timeframes = { "daily", "weekly", "monthly", "alltime" }
local seq = 0

function init(args)
  math.randomseed(os.time() + (tonumber(tostring({}):match("0x(%x+)"), 16) or 0) % 100000)
end

local function credits()
  return math.floor(math.exp(math.log(100) + math.random() * (math.log(1e8) - math.log(100))))
end

local function record(name, c)
  seq = seq + 1
  return string.format(
    '{"avatar":"%d","betAmount":25,"credits":%d,"diamonds":{"doubleTime":0,"totalDiamonds":420},' ..
    '"level":7,"notifications":true,"promotedApps":{},"scores":{"daily":{"%d":250},' ..
    '"monthly":{"%d":5250},"weekly":{"%d":1250}},"seq":%d,"soundeffects":true,' ..
    '"specialeffects":true,"stats":{"currentRank":17,"highestRank":17,' ..
    '"rankHistory":[40,33,21,17],"spins":%d},"timesplayed":12,"username":"%s",' ..
    '"videoPopupTimer":1773172800,"padding":"%s"}',
    seq % 30, c, day, month, week, seq, 1234 + seq, name, string.rep("x", 560))
end

-- Upload bodies are made once per thread (Lua's Base64 would otherwise cost more than the
-- request); each request picks one for a random account.
local bodies = {}
local function upload_body(account)
  local c = credits()
  local b = base64(tostring(math.floor(c / 10)))
  return "&score=" .. base64(tostring(c)) .. "&userData=" .. base64(record(account, c)) ..
      "&dailyNum=" .. day .. "&dailyScore=" .. b .. "&weeklyNum=" .. week .. "&weeklyScore=" .. b ..
      "&monthlyNum=" .. month .. "&monthlyScore=" .. b
end

function request()
  local roll = math.random(0, 99)
  local account = "load-" .. math.random(0, 99999)
  local c = credits()
  if roll < shares[1] then
    if #bodies < 512 then bodies[#bodies + 1] = upload_body(account) end
    local body = bodies[math.random(1, #bodies)]
    return wrk.format("POST", "/post/v2/?event=userdata&appName=orvanti&accountID=" .. account,
      { ["Content-Type"] = "application/x-www-form-urlencoded" }, body)
  elseif roll < shares[1] + shares[2] then
    return wrk.format("GET", "/get/v2/?event=currentrank&appName=orvanti&score=" .. c ..
      "&accountID=" .. account)
  else
    return wrk.format("GET", "/get/v2/?appName=orvanti&event=leaderboard&timeframe=" ..
      timeframes[math.random(1, 4)] .. "&score=" .. c .. "&type=JSON")
  end
end

local errors = 0
function response(status, headers, body)
  if status ~= 200 then errors = errors + 1 end
end

function done(summary, latency, requests)
  io.write(string.format("non-2xx or socket errors: %d / %d; p50 %.2f ms, p99 %.2f ms\n",
    summary.errors.status + summary.errors.connect + summary.errors.read +
    summary.errors.write + summary.errors.timeout, summary.requests,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000))
end
