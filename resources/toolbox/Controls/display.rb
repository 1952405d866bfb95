# The value display: the number at 'value' written with two decimals (and the text at 'unit' after
# it) on a dark plate; 'text' gives the text shown.
def init
  show
end

def text
  return '-' unless @value.is_a?(Numeric)
  t = format('%.2f', @value.to_f)
  t = t + ' ' + @unit unless @unit.nil? || @unit.empty?
  t
end

def show
  @shown = text
  output 'text', @shown
  redraw
end

def event(i, v)
  show
end

def draw(v)
  v.drawRoundRect(Brush.new(Color.new(255, 28, 30, 34)), [0, 0, v.width, v.height], 0.5)
  sf = StringFormat.new
  sf.setAlignment('center')
  sf.setLineAlignment('center')
  v.drawString(@shown || text, Font.new('Arial', [v.height * 0.5, 1.75].min, 'normal'), sf, [0, 0, v.width, v.height],
               Color.new(255, 120, 230, 150))
end
