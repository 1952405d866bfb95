# The check box control: a white square with a tick while the value is true; a press sends the
# value's negation.
# The square in a view w by h cells.
def square(w, h)
  m = [w, h].min
  [0.125, 0.125, m - 0.25, m - 0.25]
end

def isInMousePoint(i, x, y)
  size = getViewSize(i)
  return false unless size
  r = square(*size)
  x >= r[0] && y >= r[1] && x < r[0] + r[2] && y < r[1] + r[3]
end

def draw(v)
  r = square(v.width, v.height)
  v.drawRoundRect(Brush.new(Color.new(255)), r, 0.5)
  return unless @iValue
  points = [[0.15, 0.5], [0.4, 0.75], [0.8, 0.2]].map { |fx, fy| [r[0] + fx * r[2], r[1] + fy * r[3]] }
  v.drawLines(Pen.new(Color.new(64), [r[2], r[3]].min * 0.1), points)
end

def mouseLDown(i, x, y)
  output 'oValue', !@iValue
  redraw
end

def event(i, v)
  redraw
end
