# The edit box control: shows the text (or the text just typed until the owner sends it back)
# and opens an in-place edit field on a mouse press.
def init
  @temp = nil
end

# The control rectangle in a view w cells wide: the top 1.75 cells, inset by 0.125.
def rect(w)
  [0.125, 0.125, w - 0.25, 1.75]
end

# The control rectangle in the view at input i; nothing without a view.
def rectAt(i)
  size = getViewSize(i)
  size && rect(size[0])
end

def font
  Font.new('Arial', 1.25, 'normal')
end

def isInMousePoint(i, x, y)
  r = rectAt(i)
  r && x >= r[0] && y >= r[1] && x < r[0] + r[2] && y < r[1] + r[3]
end

def mouseCursor(i, x, y)
  'IBEAM'
end

def draw(v)
  r = rect(v.width)
  v.drawRoundRect(Brush.new(Color.new(255)), r, 0.5)
  sf = StringFormat.new
  sf.setAlignment('near')
  sf.setLineAlignment('near')
  text = @temp.nil? ? (@iText || '') : @temp
  v.drawString(text, font, sf, [r[0] + 0.125, r[1] + 0.25, r[2] - 0.125, r[3] - 0.25], Color.new(64))
end

def mouseLDown(i, x, y)
  r = rectAt(i)
  return unless r
  createEdit(i, 1, [r[0], r[1] + 0.125, r[2], r[3] - 0.125], @iText || '', font, Color.new(64), Color.new(255))
end

def editFinished(id, text)
  @temp = text
  redraw
  output 'oText', text
end

def event(i, v)
  return if @temp == @iText
  @temp = nil
  redraw
end
