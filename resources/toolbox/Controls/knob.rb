# The knob: a dial whose pointer turns from the lower left (0) through the top to the lower right
# (1). Dragging up raises the value by 1/10 for each grid unit (by 1/100 with Shift held), dragging
# down lowers it; a double click puts it back to 0.5. The value goes out on 'value' to the
# module's preset parameter, which keeps it for the host and gives it back on 'param' (the host's
# automation and a restored state come that way too). 'name' names the parameter: the label of the
# module that holds the knob.
def init
  @val = 0.5
  output 'name', parent ? parent.caption : ''
end

# The parameter moved: show its value. While the mouse holds the control its own values come
# back one by one behind the drag, and the drag goes on from where it is.
def event(i, v)
  return unless i == 'param' && v.is_a?(Numeric) && !@held
  @val = [[v.to_f, 0.0].max, 1.0].min
  redraw
end

def setValue(v)
  v = [[v, 0.0].max, 1.0].min
  return if v == @val
  @val = v
  output 'value', @val
  redraw
end

# The whole view takes the mouse.
def isInMousePoint(i, x, y)
  true
end

def draw(v)
  m = [v.width, v.height].min
  return if m < 1
  r = m * 0.5 - 0.25
  cx = v.width * 0.5
  cy = v.height * 0.5
  v.drawEllipse(Brush.new(Color.new(255, 56, 60, 68)), [cx - r, cy - r, 2 * r, 2 * r])
  track = [cx - r * 0.8, cy - r * 0.8, r * 1.6, r * 1.6]
  width = r * 0.16
  v.drawArc(Pen.new(Color.new(255, 96, 100, 110), width), track, 135, 270)
  v.drawArc(Pen.new(Color.new(255, 90, 190, 255), width), track, 135, @val * 270) if @val > 0
  angle = (135 + @val * 270) * Math::PI / 180
  dx = Math.cos(angle)
  dy = Math.sin(angle)
  v.drawLine(Pen.new(Color.new(255, 235, 235, 235), r * 0.14), [cx + dx * r * 0.2, cy + dy * r * 0.2],
             [cx + dx * r * 0.62, cy + dy * r * 0.62])
end

def mouseLDown(i, x, y)
  captureMouse 'view'
  @held = true
  @lastY = y
end

def mouseMoveCaptured(i, x, y)
  setValue(@val + (@lastY - y) / (isKeyPressed('SHIFT') ? 100.0 : 10.0))
  @lastY = y
end

def mouseLUpCaptured(i, x, y)
  releaseMouse 'view'
  @held = false
end

def mouseLDouble(i, x, y)
  setValue(0.5)
end

# The script keeps a copy of the parameter's value to draw, saved with the schematic beside the
# parameter's own: a module loads with the value the parameter loads with, before any event.
def saveState
  @val
end

def loadState(v)
  @val = v.is_a?(Numeric) ? [[v.to_f, 0.0].max, 1.0].min : 0.5
end
