# The toggle switch: a lever in a slot, up (and lit) when on. Each press turns it over; the state
# goes out on 'value' to the module's preset parameter, which keeps it for the host and gives it
# back on 'param' (the host's automation and a restored state come that way too). 'name' names the
# parameter: the label of the module that holds the switch.
def init
  @on = false
  output 'name', parent ? parent.caption : ''
end

# The parameter moved: show its state.
def event(i, v)
  return unless i == 'param'
  @on = v == true
  redraw
end

# The whole view takes the mouse.
def isInMousePoint(i, x, y)
  true
end

def draw(v)
  w = v.width
  h = v.height
  slot = [w * 0.2, h * 0.08, w * 0.6, h * 0.84]
  v.drawRoundRect(Brush.new(Color.new(255, 56, 60, 68)), slot, w * 0.3)
  lever = [w * 0.26, @on ? h * 0.12 : h * 0.5, w * 0.48, h * 0.38]
  v.drawRoundRect(Brush.new(@on ? Color.new(255, 90, 190, 255) : Color.new(255, 150, 154, 162)), lever, w * 0.24)
end

def mouseLDown(i, x, y)
  @on = !@on
  output 'value', @on
  redraw
end

# The script keeps a copy of the parameter's state to draw, saved with the schematic beside the
# parameter's own: a module loads with the state the parameter loads with, before any event.
def saveState
  @on
end

def loadState(v)
  @on = v == true
end
