# The label control: the text and a colon in white, at the top of the view.
def event(i, v)
  redraw
end

def draw(v)
  return if @iText.nil? || @iText.empty?
  f = Font.new('Arial', 1.125, 'normal')
  sf = StringFormat.new
  sf.setLineAlignment('near')
  v.drawString(@iText + ':', f, sf, [0, 0.375, v.width, v.height - 0.375], Color.new(255))
end
