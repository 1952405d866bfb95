# The bitmap preview: a faint rounded outline, and the bitmap scaled down to fit (never enlarged),
# centred in the view inset by half a cell.
def draw(v)
  w = v.width
  h = v.height
  v.drawRoundRect(Pen.new(Color.new(128, 255, 255, 255), 0.125), [0.125, 0.125, w - 0.25, h - 0.25], 0.5)
  b = @bitmap
  return unless b
  bw = b.width
  bh = b.height
  return unless bw > 0 && bh > 0
  s = [(w - 1) / bw, (h - 1) / bh, 1].min
  dw = bw * s
  dh = bh * s
  v.drawBitmap(b, [(w - dw) / 2, (h - dh) / 2, dw, dh])
end

def event(i, v)
  redraw
end

# The saved state's own part (a number) is kept as it was read.
def loadState(state)
  @kept = state
end

def saveState
  @kept
end
