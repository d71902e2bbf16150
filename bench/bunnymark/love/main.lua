-- Bunnymark: N sprites of one texture bouncing under gravity, drawn one draw call each (batched by the
-- framework), with the motion, seed and texture of the engine's bunnymark.cpp.
--   love love/ COUNT alpha|additive TEXTURE.png SECONDS        prints "fps N"
local W, H, BW, BH = 800, 600, 26, 37
local bunnies, image, mode, seconds
local start, measureFrom, frames

-- (state * 1103515245 + 12345) mod 2^31, exactly, in doubles.
local state = 12345
local function random()
  local t = (state * 16838) % 2147483648
  state = ((t * 65536) % 2147483648 + state * 20077 + 12345) % 2147483648
  return state / 2147483648
end

function love.load(arg)
  local count = tonumber(arg[1])
  mode = arg[2] == "additive" and "add" or "alpha"
  local file = assert(io.open(arg[3], "rb"))
  local data = file:read("*a")
  file:close()
  image = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(data, "bunny.png")))
  seconds = tonumber(arg[4] or "5")
  bunnies = {}
  for i = 1, count do
    local b = {}
    b.x = random() * (W - BW)
    b.y = random() * (H - BH)
    b.vx = random() * 10 - 5
    b.vy = random() * 10 - 5
    bunnies[i] = b
  end
  start = love.timer.getTime()
end

function love.update()
  for i = 1, #bunnies do
    local b = bunnies[i]
    b.x = b.x + b.vx
    b.y = b.y + b.vy
    b.vy = b.vy + 0.75
    if b.x > W - BW then b.vx = -math.abs(b.vx); b.x = W - BW end
    if b.x < 0 then b.vx = math.abs(b.vx); b.x = 0 end
    if b.y > H - BH then b.vy = b.vy * -0.85; b.y = H - BH end
    if b.y < 0 then b.vy = 0; b.y = 0 end
  end
  local now = love.timer.getTime()
  if not measureFrom and now - start >= 1.5 then
    measureFrom, frames = now, 0
  elseif measureFrom then
    frames = frames + 1
    if now - measureFrom >= seconds then
      print(string.format("fps %.1f", frames / (now - measureFrom)))
      love.event.quit()
    end
  end
end

function love.draw()
  love.graphics.setBlendMode(mode)
  for i = 1, #bunnies do
    local b = bunnies[i]
    love.graphics.draw(image, b.x, b.y)
  end
end
