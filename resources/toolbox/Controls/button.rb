# The push button: pressed (and lit) while the left button is held on it. 'pressed' is true while
# it is held; 'click' fires once for each press.
def init
  @down = false
  output 'pressed', false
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
