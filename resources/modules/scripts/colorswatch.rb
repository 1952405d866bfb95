# The colour swatch: the colour over a checkerboard in a rounded square with a white outline; a
# press sends the colour on (the module behind it opens the colour dialog on it).
def square(w, h)
  m = [w, h].min
  [0.125, 0.125, m - 0.25, m - 0.25]
end

def colour
  @iColor || Color.new(255, 0, 0, 0)
end

def isInMousePoint(i, x, y)
  r = square(*(getViewSize(i) || [0, 0]))
  x >= r[0] && y >= r[1] && x < r[0] + r[2] && y < r[1] + r[3]
end

def draw(v)
  r = square(v.width, v.height)
  v.drawRoundRect(HatchBrush.new('LARGECHECKERBOARD', Color.new(200), Color.new(255)), r, 0.5)
  v.drawRoundRect(Brush.new(colour), r, 0.5)
  v.drawRoundRect(Pen.new(Color.new(255), 0.125), r, 0.5)
end

def mouseLDown(i, x, y)
  output 'oColor', colour
end

def event(i, v)
  redraw
end
