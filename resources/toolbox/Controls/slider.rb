# The slider: a handle on a track along the view's longer side, horizontal in a wide view (0 at
# the left) and vertical in a tall one (0 at the bottom). The track ends one grid unit inside the
# view at either end; pressing puts the handle under the pointer and it follows while the button
# is held. The value (0 to 1) goes out on 'value' to the module's preset parameter, which keeps it
# for the host and gives it back on 'param' (the host's automation and a restored state come that
# way too). 'name' names the parameter: the label of the module that holds the slider.
def init
  @val = 0.5
  output 'name', parent ? parent.caption : ''
end

# The parameter moved: show its value. While the mouse holds the control its own values come
# back one by one behind the drag, and the drag goes on from where it is.
def event(i, v)
  return unless i == 'param' && v.is_a?(Numeric) && !@held
  @val = [[v.to_f, 0.0].max, 1.0].min
  redraw
end

def horizontal?(w, h)
  w >= h
end

# The value at a point of a view w x h.
def valueAt(w, h, x, y)
  along = horizontal?(w, h) ? (x - 1.0) / (w - 2.0) : (h - 1.0 - y) / (h - 2.0)
  [[along, 0.0].max, 1.0].min
end

def setValue(v)
  return if v == @val
  @val = v
  output 'value', @val
  redraw
end

def follow(i, x, y)
  size = getViewSize(i)
  setValue(valueAt(size[0], size[1], x, y)) if size && [size[0], size[1]].max > 2
end

# The whole view takes the mouse.
def isInMousePoint(i, x, y)
  true
end

def draw(v)
  w = v.width
  h = v.height
  return if [w, h].max <= 2
  across = [w, h].min
  groove = Brush.new(Color.new(255, 56, 60, 68))
  fill = Brush.new(Color.new(255, 90, 190, 255))
  handle = Brush.new(Color.new(255, 235, 235, 235))
  t = across * 0.2
  if horizontal?(w, h)
    cy = h * 0.5
    pos = 1.0 + @val * (w - 2.0)
    v.drawRoundRect(groove, [1.0 - t * 0.5, cy - t * 0.5, w - 2.0 + t, t], t * 0.5)
    v.drawRoundRect(fill, [1.0 - t * 0.5, cy - t * 0.5, pos - 1.0 + t, t], t * 0.5)
    v.drawRoundRect(handle, [pos - 0.5, cy - across * 0.4, 1.0, across * 0.8], 0.25)
  else
    cx = w * 0.5
    pos = h - 1.0 - @val * (h - 2.0)
    v.drawRoundRect(groove, [cx - t * 0.5, 1.0 - t * 0.5, t, h - 2.0 + t], t * 0.5)
    v.drawRoundRect(fill, [cx - t * 0.5, pos - t * 0.5, t, h - 1.0 - pos + t], t * 0.5)
    v.drawRoundRect(handle, [cx - across * 0.4, pos - 0.5, across * 0.8, 1.0], 0.25)
  end
end

def mouseLDown(i, x, y)
  captureMouse 'view'
  @held = true
  follow(i, x, y)
end

def mouseMoveCaptured(i, x, y)
  follow(i, x, y)
end

def mouseLUpCaptured(i, x, y)
  releaseMouse 'view'
  @held = false
end

# The script keeps a copy of the parameter's value to draw, saved with the schematic beside the
# parameter's own: a module loads with the value the parameter loads with, before any event.
def saveState
  @val
end

def loadState(v)
  @val = v.is_a?(Numeric) ? [[v.to_f, 0.0].max, 1.0].min : 0.5
end
