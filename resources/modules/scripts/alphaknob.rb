# The alpha knob: a white disc whose marker turns from the lower left (alpha 0) through the top to
# the lower right (alpha 255). Dragging up raises the value (one cell by 1/15, by 1/150 with Shift
# held); the colour goes out with the knob's alpha whenever that changes what was last sent.
def init
  @value = 1.0
  @lastY = 0
  @sent = [255, 0, 0, 0]
end

# The knob's square, or nothing in a view smaller than 1.25 cells.
def bounds(w, h)
  m = [w, h].min
  return [0, 0, 0, 0] if m < 1.25
  [0.125, 0.125, m - 0.25, m - 0.25]
end

# The knob's bounds in the view at input i (the first view when none is named).
def getKnobBounds(i = nil)
  size = getViewSize(i)
  size ? bounds(*size) : [0, 0, 0, 0]
end

def isInMousePoint(i, x, y)
  r = getKnobBounds(i)
  x >= r[0] && y >= r[1] && x < r[0] + r[2] && y < r[1] + r[3]
end

def sendColour
  a, r, g, b = @iColor ? @iColor.getARGB : [255, 0, 0, 0]
  size = getViewSize
  a = size && bounds(*size)[2] <= 0 ? 255 : [[(@value * 255 + 1e-9).to_i, 0].max, 255].min
  return if [a, r, g, b] == @sent
  @sent = [a, r, g, b]
  output 'oColor', Color.new(a, r, g, b)
end

def setValue(value)
  value = [[value, 0.0].max, 1.0].min
  return if value == @value
  @value = value
  sendColour
  redraw
end

def draw(v)
  r = bounds(v.width, v.height)
  return if r[2] <= 0
  v.drawEllipse(Brush.new(Color.new(255)), r)
  radius = r[2] * 0.5
  cx = r[0] + radius
  cy = r[1] + radius
  angle = ((@value * 270 + 135) % 360) * Math::PI / 180
  dx = Math.cos(angle)
  dy = Math.sin(angle)
  v.drawLine(Pen.new(Color.new(64), r[2] * 0.125), [cx + dx * radius * 0.375, cy + dy * radius * 0.375],
             [cx + dx * radius, cy + dy * radius])
end

def viewSize(i, x, y, w, h)
  sendColour
end

def mouseLDown(i, x, y)
  output 'oInteracting', true
  captureMouse
  @lastY = y
  setValue(1.0) if isKeyPressed('CTRL')
end

def mouseMoveCaptured(i, x, y)
  setValue(@value + (@lastY - y) / (isKeyPressed('SHIFT') ? 150.0 : 15.0))
  @lastY = y
end

def mouseLUpCaptured(i, x, y)
  output 'oInteracting', false
  releaseMouse
end

def mouseLDouble(i, x, y)
  output 'oInteracting', true
  setValue(1.0)
  output 'oInteracting', false
end

def event(i, v)
  @value = @iColor ? @iColor.getARGB[0] / 255.0 : 0.0
  sendColour
  redraw
end

# The numbers saved with the knob are kept as they were read.
def loadState(state)
  @kept = state
end

def saveState
  @kept
end
