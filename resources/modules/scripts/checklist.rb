# The check list: one row per item with a check box and the item's text; a row is ticked while
# its text is among the values (ignoring case). A click on a row removes that text from the
# values, or adds it when it is not there, and sends the values.
def items
  @iItems.is_a?(Array) ? @iItems : []
end

def values
  @iValues.is_a?(Array) ? @iValues : []
end

def rowHeight(h)
  h / [items.length, 1].max
end

def rowRect(w, h, i)
  rh = rowHeight(h)
  [0.125, i * rh + 0.125, w - 0.25, rh - 0.25]
end

def ticked?(text)
  values.any? { |value| value.to_s.casecmp?(text.to_s) }
end

# The row under the point (x, y) of the view at input v, or nothing.
def rowAt(v, x, y)
  w, h = getViewSize(v) || [0, 0]
  return nil if items.empty? || x < 0 || x >= w
  i = (y / rowHeight(h)).floor
  i >= 0 && i < items.length ? i : nil
end

def isInMousePoint(i, x, y)
  !rowAt(i, x, y).nil?
end

def draw(v)
  sf = StringFormat.new
  sf.setAlignment('near')
  sf.setLineAlignment('center')
  items.each_with_index do |text, i|
    r = rowRect(v.width, v.height, i)
    box = [r[0], r[1], r[3], r[3]]
    v.drawRoundRect(Brush.new(Color.new(255)), box, 0.5)
    if ticked?(text)
      points = [[0.15, 0.5], [0.4, 0.75], [0.8, 0.2]].map { |fx, fy| [box[0] + fx * box[2], box[1] + fy * box[3]] }
      v.drawLines(Pen.new(Color.new(64), box[3] * 0.1), points)
    end
    next if text.to_s.empty?
    left = box[0] + box[2] + 0.25
    v.drawString(text.to_s, Font.new('Arial', 0.75 * r[3], 'normal'), sf, [left, r[1], r[0] + r[2] - left, r[3]],
                 Color.new(255))
  end
end

def mouseLDown(i, x, y)
  row = rowAt(i, x, y)
  return if row.nil?
  text = items[row].to_s
  kept = values.reject { |value| value.to_s.casecmp?(text) }
  kept << text if kept.length == values.length
  output 'oValues', kept
end

def event(i, v)
  redraw
end
