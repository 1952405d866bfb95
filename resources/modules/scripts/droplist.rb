# The drop list control: shows the item whose index is the input index and a triangle; a press
# opens the items as a drop-down list, and a pick sends its index.
def init
  @open = false
  @items = nil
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

def items
  @items ||= DropListItems.new(@iItems || '')
end

def isInMousePoint(i, x, y)
  r = rectAt(i)
  r && x >= r[0] && y >= r[1] && x < r[0] + r[2] && y < r[1] + r[3]
end

def draw(v)
  r = rect(v.width)
  v.drawRoundRect(Brush.new(Color.new(255)), r, 0.5)
  sf = StringFormat.new
  sf.setAlignment('near')
  sf.setLineAlignment('near')
  item = items.getOptionByIndex(@iIndex || 0)
  text = item ? item[:text] : ''
  t = [r[0] + 0.125, r[1] + 0.25, r[2] - 0.125, r[3] - 0.25]
  v.drawString(text, Font.new('Arial', 1.25, 'normal'), sf, t, Color.new(64))
  s = @open ? -0.375 : 0.375
  px = t[0] + t[2] - 0.75
  py = t[1] + t[3] * 0.5 - 0.125
  v.drawPolygon(Brush.new(Color.new(64)), [[px, py + s], [px - s, py - s], [px + s, py - s]])
end

def mouseLDown(i, x, y)
  r = rectAt(i)
  return unless r
  @open = true
  redraw
  createDropList(i, 1, [r[0], r[1] + r[3]], @iItems || '', @iIndex || 0)
end

def dropListFinished(id, index, name)
  @open = false
  output 'oIndex', index
end

def dropListCanceled(id)
  @open = false
  redraw
end

def event(i, v)
  @items = nil if i == 'iItems'
  redraw
end
