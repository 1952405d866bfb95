# The push button control: a rounded button with its label; a press fires the trigger.
def init
  @pressed = false
end

# The control rectangle in a view w cells wide: the top 1.75 cells, inset by 0.125.
def rect(w)
  [0.125, 0.125, w - 0.25, 1.75]
end

def isInMousePoint(i, x, y)
  size = getViewSize(i)
  return false unless size
  r = rect(size[0])
  x >= r[0] && y >= r[1] && x < r[0] + r[2] && y < r[1] + r[3]
end

def draw(v)
  r = rect(v.width)
  v.drawRoundRect(Brush.new(Color.new(@pressed ? 255 : 240)), r, 1)
  sf = StringFormat.new
  sf.setAlignment('center')
  sf.setLineAlignment('center')
  v.drawString(@iLabel || '', Font.new('Arial', 1.25, 'normal'), sf, r, Color.new(@pressed ? 64 : 48))
end

def mouseLDown(i, x, y)
  @pressed = true
  output 'oTrigger', nil
  redraw
end

def mouseLUp(i, x, y)
  @pressed = false
  redraw
end

def event(i, v)
  redraw
end
