# The level meter: a bar from the bottom that shows the level at 'level' (a linear amplitude, 1 is
# full scale) on a decibel scale from -60 dB at the bottom to +6 dB at the top, with a line at the
# highest level since the last reset. 'peak' gives that highest level; a click resets it to the
# level shown.
def init
  @lvl = 0.0
  @pk = 0.0
  output 'peak', @pk
end

# Where an amplitude stands on the scale, 0 at the bottom and 1 at the top.
def scale(a)
  return 0.0 unless a > 0
  db = 20.0 * Math.log10(a)
  [[(db + 60.0) / 66.0, 0.0].max, 1.0].min
end

def event(i, v)
  @lvl = @level.is_a?(Numeric) ? @level.to_f.abs : 0.0
  if @lvl > @pk
    @pk = @lvl
    output 'peak', @pk
  end
  redraw
end

# The whole view takes the mouse.
def isInMousePoint(i, x, y)
  true
end

def draw(v)
  w = v.width
  h = v.height
  v.drawRectangle(Brush.new(Color.new(255, 40, 42, 48)), [0, 0, w, h])
  inner = h - 0.5
  top = 0.25 + inner * (1.0 - scale(@lvl))
  zero = 0.25 + inner * (1.0 - scale(1.0))
  v.drawRectangle(Brush.new(Color.new(255, 80, 200, 120)), [0.25, [top, zero].max, w - 0.5, h - 0.25 - [top, zero].max])
  v.drawRectangle(Brush.new(Color.new(255, 240, 80, 60)), [0.25, top, w - 0.5, zero - top]) if top < zero
  p = 0.25 + inner * (1.0 - scale(@pk))
  v.drawLine(Pen.new(Color.new(255, 255, 230, 120), 0.2), [0.25, p], [w - 0.25, p]) if @pk > 0
  v.drawLine(Pen.new(Color.new(255, 200, 200, 200), 0.08), [0, zero], [w, zero])
end

def mouseLDown(i, x, y)
  @pk = @lvl
  output 'peak', @pk
  redraw
end
