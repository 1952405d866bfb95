# The push button: pressed (and lit) while the left button is held on it. 'pressed' is true while
# it is held, and goes to the module's preset parameter, which keeps it for the host and gives it
# back on 'param' (the host's automation comes that way too); 'click' fires once for each press,
# by the mouse or by the host. 'name' names the parameter: the label of the module that holds the
# button.
def init
  @down = false
  output 'name', parent ? parent.caption : ''
end

# The parameter moved: a press from the host clicks as a press of the mouse does.
def event(i, v)
  return unless i == 'param'
  down = v == true
  return if down == @down
  @down = down
  output 'click', nil if down
  redraw
end

# The whole view takes the mouse.
def isInMousePoint(i, x, y)
  true
end

def draw(v)
  r = [0.25, 0.25, v.width - 0.5, v.height - 0.5]
  v.drawRoundRect(Brush.new(@down ? Color.new(255, 90, 190, 255) : Color.new(255, 96, 100, 110)), r, 0.75)
  inner = [0.75, 0.75, v.width - 1.5, v.height - 1.5]
  v.drawRoundRect(Brush.new(@down ? Color.new(255, 150, 215, 255) : Color.new(255, 128, 132, 142)), inner, 0.5)
end

def mouseLDown(i, x, y)
  captureMouse 'view'
  @down = true
  output 'pressed', true
  output 'click', nil
  redraw
end

def release
  releaseMouse 'view'
  return unless @down
  @down = false
  output 'pressed', false
  redraw
end

def mouseLUpCaptured(i, x, y)
  release
end

def mouseLUp(i, x, y)
  release
end
