#!/usr/bin/env python3
"""Evaluates scripts with `wirebench ruby eval` that use the script classes Color, Midi, Frame,
PlaybackInfo, Registry, DropListItems, Pen, Brush, Font, StringFormat, GraphicsPath and Bitmap, and compares what they print with what python computes on its own: MIDI bytes
made by mido, single-precision sines through numpy's float32, the marshal texts written out by
hand. Prints "ok CASE" per case, or the differences; exits 1 when any case differs.

    check_ruby_classes.py TOOL [WORK_DIR] CASE...

Cases: color (words from each argument form, marshal texts, copies), midi (messages built from
numbers and kind names, changed, marshalled), frame (sizes, arrays, resizing, sines, marshal
text, copies), playback (the transport outside a host), registry (values written and read back
under a settings folder of the run's own), droplist (parsed item texts), paint (pens, brushes,
fonts and string formats marshalled and copied, a pen's width taken from numbers only), bitmap
(sizes, marshalled pictures, copies, locks that outlive their bitmap's last reference or are
unlocked), path (paths built, copied, widened and hit-tested), lineformat (a LineFormat a script
makes has no lines).
"""
import os
import sys

import mido
import numpy as np

import ruby_cases


def evaluate(tool, text):
    # The registry of the scripts is a settings folder of this run's own.
    return ruby_cases.evaluate(tool, text, env={"XDG_CONFIG_HOME": os.path.join(WORK, "config")})


def compare(tool, table):
    """table: (Ruby expression, expected line) pairs; each expression's `inspect` is printed."""
    script = "\n".join("puts((%s).inspect)" % expr for expr, _ in table)
    got = evaluate(tool, script)
    want = [w for _, w in table]
    if len(got) != len(want):
        return [f"printed {got} instead of {want}"]
    return [f"{expr}: got {g}, expected {w}" for (expr, w), g in zip(table, got) if g != w]


def ints(message):
    return "[" + ", ".join(str(b) for b in message.bytes()) + "]"


def case_midi(tool):
    note = mido.Message("note_on", channel=1, note=60, velocity=100)
    table = [
        ("Midi.new('noteon', 60).to_bytes", ints(mido.Message("note_on", note=60, velocity=127))),
        ("Midi.new('noteoff', 60).to_bytes", ints(mido.Message("note_off", note=60, velocity=0))),
        ("Midi.new(0x90, 2, 60, 100).to_bytes", ints(note)),
        ("Midi.new(0x91, 60, 100).to_bytes", ints(note)),
        ("Midi.new([0x91, 60, 100]).to_bytes", ints(note)),
        ("Midi.new('cc', 3, 7, 127).to_bytes", ints(mido.Message("control_change", channel=2, control=7, value=127))),
        ("Midi.new('program', 16, 5, 0).to_bytes", ints(mido.Message("program_change", channel=15, program=5))),
        ("Midi.new('sysex', 0x7E, 0x7F, 0x09, 0x01).to_bytes", ints(mido.Message("sysex", data=[0x7E, 0x7F, 0x09, 0x01]))),
        ("Midi.new(0x7E, 0x7F).to_bytes", ints(mido.Message("sysex", data=[0x7E, 0x7F]))),
        ("Midi.new('start').to_bytes", ints(mido.Message("start"))),
        ("Midi.new('B20740').to_bytes", ints(mido.Message("control_change", channel=2, control=7, value=64))),
        ("Midi.new.to_bytes", "[]"),
        ("[Midi.new.channel, Midi.new.status]", "[1, 0]"),
        ("m = Midi.new(0x93, 64, 32); [m.status, m.channel, m.data1, m.data2]", "[144, 4, 64, 32]"),
        ("m = Midi.new(0x93, 64, 32); m.channel = 10; m.data1 = 300; m.to_bytes",
         ints(mido.Message("note_on", channel=9, note=300 & 0x7F, velocity=32))),
        ("m = Midi.new(0x93, 64, 32); m.status = 0xF7; m.to_bytes", ints(mido.Message("note_on", channel=3, note=64, velocity=32))),
        ("m = Midi.new(0x93, 64, 32); m.status = 0xB0; m.to_bytes", ints(mido.Message("control_change", channel=3, control=64, value=32))),
        ("[Midi.new(0x90, 1, 60, 127)._dump(0), Midi._load('903C7F').to_bytes]",
         '["903C7F", %s]' % ints(mido.Message("note_on", note=60, velocity=127))),
        ("Midi._load('144:2:60:100:').to_bytes", ints(note)),
        ("Marshal.load(Marshal.dump(Midi.new(0x91, 60, 100))).to_bytes", ints(note)),
        ("Midi.new('sysex', 1, 2).to_array", '["F00102F7", 4]'),
        ("m = Midi.new(0x91, 60, 100); d = m.dup; m.data1 = 1; d.to_bytes", ints(note)),
        ("[Midi.new(0x91, 60, 100)[1], Midi.new(0x91, 60, 100)[7]]", "[60, 0]"),
    ]
    return compare(tool, table)


def floats(values):
    return "[" + ", ".join(repr(float(v)) for v in values) + "]"


def case_frame(tool):
    n = 8
    x, sine = np.float32(0), []
    for _ in range(n):
        sine.append(np.sin(x, dtype=np.float32))
        x = np.float32(x + np.float32(6.2831855) / np.float32(n))
    table = [
        ("Frame.new(3).to_array", "[0.0, 0.0, 0.0]"),
        ("Frame.new([1, 2.5]).to_array", "[1.0, 2.5]"),
        ("[Frame.new(0).size, Frame.new('x').size, Frame.new([]).size]", "[0, 0, 0]"),
        ("f = Frame.new([1, 2]); [f[-1], f[2], f[1]]", "[nil, nil, 2.0]"),
        ("f = Frame.new([1, 2]); f[2] = 5; f[0] = 0.1; f.to_array", floats([np.float32(0.1), 2])),
        ("f = Frame.new([1, 2, 3, 4]); f.resize(2); f.to_array", "[1.0, 2.0]"),
        ("f = Frame.new([1, 2, 3, 4]); f.resize(6); f.to_array", "[1.0, 2.0, 3.0, 4.0, 0.0, 0.0]"),
        ("f = Frame.new([1, 2]); f.resize(-3); [f.size, f.to_array]", "[0, []]"),
        ("Frame.new(%d).fill_sine.to_array" % n, floats(sine)),
        ("[Frame.new([0, 1])._dump(0), Frame.new(0)._dump(0)]", '["2:0.000000:1.000000", "0"]'),
        ("Frame._load('2:0.5:-1').to_array", "[0.5, -1.0]"),
        ("[Frame._load('0').size, Frame._load('-4:1:2').size, Frame._load('9:1:2').to_array]", "[0, 0, [1.0, 2.0]]"),
        ("Marshal.load(Marshal.dump(Frame.new([0.25, 3]))).to_array", "[0.25, 3.0]"),
        ("f = Frame.new([1, 2]); d = f.dup; f[0] = 9; d.to_array", "[1.0, 2.0]"),
    ]
    return compare(tool, table)


def case_playback(tool):
    table = [
        ("p = playbackInfo; [p.tempo, p.ppqPos, p.barStartPos, p.signatureNum, p.signatureDen, p.isOffline, p.isPlaying]",
         "[120.0, 0.0, 0.0, 4.0, 4.0, false, false]"),
        ("p = PlaybackInfo.new; p.update", "false"),
    ]
    return compare(tool, table)


def argb(a, r, g, b):
    return "[%d, %d, %d, %d]" % (a & 255, r & 255, g & 255, b & 255)


def case_color(tool):
    table = [
        ("Color.new.getARGB", argb(255, 0, 0, 0)),
        ("Color.new(128, 200).getARGB", argb(128, 200, 200, 200)),
        ("Color.new(10, 20, 30).getARGB", argb(255, 10, 20, 30)),
        ("Color.new(1, 2, 3, 4).getARGB", argb(1, 2, 3, 4)),
        ("Color.new(300, 0, 0, 0).getARGB", argb(300, 0, 0, 0)),
        ("Color.new(0x80112233).getARGB", argb(0x80, 0x11, 0x22, 0x33)),
        ("Color.new([9, 8, 7]).getARGB", argb(255, 9, 8, 7)),
        ("Color.new(255, 255, 0, 0)._dump(0)", '"255:255:0:0"'),
        ("Color._load('255').getARGB", argb(0, 0, 0, 255)),
        ("Color._load('1:2:3:4').getARGB", argb(1, 2, 3, 4)),
        ("Marshal.load(Marshal.dump(Color.new(7, 6, 5, 4))).getARGB", argb(7, 6, 5, 4)),
        ("c = Color.new(1, 2, 3, 4); d = c.dup; c.setARGB(5, 5, 5); d.getARGB", argb(1, 2, 3, 4)),
    ]
    return compare(tool, table)


def case_registry(tool):
    table = [
        ("Registry.new('Software\\\\WbTest', true).writeInt('n', 7)", "true"),
        ("Registry.new('Software\\\\WbTest').readInt('n')", "7"),
        ("Registry.new('HKEY_CURRENT_USER\\\\Software\\\\WbTest').readInt('n')", "7"),
        ("Registry.new('Software\\\\WbTest').readInt('missing', 5)", "5"),
        ("Registry.new('Software\\\\WbTest').readString('')", "nil"),
        ("Registry.new('Software\\\\WbTest').writeString('s', 'x' * 300)", "false"),
        ("r = Registry.new('Software\\\\WbTest'); r.writeString('s', 'hello'); r.readString('s')", '"hello"'),
        ("r = Registry.new('Software\\\\WbTest'); r.writeBool('b', true); [r.readBool('b'), r.readBool('none')]",
         "[true, false]"),
        ("r = Registry.new('Software\\\\WbTest'); r.writeFloat('f', 0.1); r.readFloat('f')", repr(float(np.float32(0.1)))),
        ("r = Registry.new('Software\\\\WbTest'); r.writeInt('', 1)", "false"),
        ("Registry.new('Software\\\\NoSuchKey')", "nil"),
        ("r = Registry.new('Software\\\\WbTest'); r.setKey('HKEY_LOCAL_MACHINE')", "true"),
    ]
    return compare(tool, table)


def case_droplist(tool):
    def item(text, index, level=0, popup=False):
        return '{:text=>"%s", :index=>%d, :level=>%d, :isPopup=>%s}' % (text, index, level, "true" if popup else "false")
    table = [
        ("d = DropListItems.new('a,b,c'); [d.count, d.highestIndex]", "[3, 2]"),
        ("DropListItems.new('a,b,c').getOptionByIndex(1)", item("b", 1)),
        ("DropListItems.new('a,b,c').getOptionByIndex(9)", "nil"),
        ("DropListItems.new.count", "0"),
        ("Marshal.load(Marshal.dump(DropListItems.new('x,y'))).items", '"x,y"'),
        ("DropListItems.new('a,b').dup.options", "[%s, %s]" % (item("a", 0), item("b", 1))),
    ]
    return compare(tool, table)


def case_paint(tool):
    table = [
        ("Pen.new._dump(0)", '"255:0:0:0:1.000000"'),
        ("Pen._load('255:255:0:0:2')._dump(0)", '"255:255:0:0:2.000000"'),
        ("Marshal.load(Marshal.dump(Pen.new(Color.new(1, 2, 3, 4), 0.5)))._dump(0)", '"1:2:3:4:0.500000"'),
        ("p = Pen.new('red', 2); d = p.dup; p.setWidth(5); [d.getWidth, p.getWidth]", "[2.0, 5.0]"),
        # A width is a number: a text, nil, true or false raises TypeError and leaves the pen as it was.
        ("p = Pen.new('red', 2); ['2.5', 'x', nil, true, false, 3, 0.5, Rational(3, 4)].map { |w| "
         "begin; p.setWidth(w); p.getWidth; rescue => e; [e.class, p.getWidth]; end }",
         "[[TypeError, 2.0], [TypeError, 2.0], [TypeError, 2.0], [TypeError, 2.0], [TypeError, 2.0], 3.0, 0.5, 0.75]"),
        ("Brush.new._dump(0)", '"255:0:0:0"'),
        ("Brush._load('128:10:20:30')._dump(0)", '"128:10:20:30"'),
        ("Brush.new(Color.new(1, 2, 3, 4)).dup._dump(0)", '"1:2:3:4"'),
        ("Font.new('', 10, 'bold italic')._dump(0)", '"Arial Black:10.000000:3"'),
        ("Marshal.load(Marshal.dump(Font.new('Liberation Sans', 7.5, 4)))._dump(0)", '"Liberation Sans:7.500000:4"'),
        ("StringFormat.new('center', 'bottom')._dump(0)", '"0:1:2"'),
        ("StringFormat._load('4096:2:1')._dump(0)", '"4096:2:1"'),
        ("[LinearGradientBrush.new([0, 0, 1], 'red', 'blue', 0, true), PathGradientBrush.new(5), PathGradientBrush.new([]), "
         "TextureBrush.new(GraphicsPath.new)]", "[nil, nil, nil, nil]"),
        ("g = LinearGradientBrush.new([0, 0, 4, 1], 'red', 'blue', 45, true); g.setBlend([[0, 0], 'x', [1, 1]]); "
         "g.setBlendTriangularShape(0.5, 1); g.setBlendBellShape(0.5, 1); g.setInterpolationColors([['red', 0], ['lime', 1]]); "
         "g.setWrapMode('flipx'); g.rotateTransform(30); g.scaleTransform(2, 1); g.translateTransform(1, 1); g.resetTransform; "
         "g.dup.class", "LinearGradientBrush"),
        ("g = PathGradientBrush.new([[0, 0], 5, [10, 0], [5, 5]]); g.setSurroundColors(['red', 'blue', 'lime', 'white']); "
         "g.setCenterColor('white'); g.setCenterPoint(1, 1); g.setFocusScales(0.5, 0.5); g.setWrapMode(''); "
         "g.setBlend([[0, 0], [1, 1]]); g.rotateTransform(10); g.resetTransform; g.dup.class", "PathGradientBrush"),
        ("t = TextureBrush.new(Bitmap.new(1)); t.setWrapMode('flipxy'); t.rotateTransform(90); t.resetTransform; t.dup.class",
         "TextureBrush"),
        ("(Marshal.dump(LinearGradientBrush.new([0, 0, 1, 1], 1, 2, 0, false)) rescue 'not marshalled')", '"not marshalled"'),
    ]
    return compare(tool, table)


def case_path(tool):
    table = [
        ("GraphicsPath.new.getBounds", "[0.0, 0.0, 0.0, 0.0]"),
        ("p = GraphicsPath.new; p.addRectangle([0, 0, 1, 1]); [p.isVisible([0.5, 0.5]), p.isVisible([2, 2]), p.isVisible]",
         "[true, false, false]"),
        ("p = GraphicsPath.new; p.addLine([0, 0], 5); p.getPathData", "[]"),
        ("p = GraphicsPath.new; p.addLines([[0, 0], [1, 2], 'x', [3, 4]]); p.getPathData",
         "[[0.0, 0.0], [1.0, 2.0], [3.0, 4.0]]"),
        # A pen half a grid unit wide widens a rectangle by a quarter unit on every side.
        ("p = GraphicsPath.new; p.addRectangle([0, 0, 1, 1]); p.widen(Pen.new('red', 0.5)); "
         "p.getBounds.map { |x| x.round(3) }", "[-0.25, -0.25, 1.5, 1.5]"),
        ("p = GraphicsPath.new; p.addRectangle([0, 0, 1, 1]); p.widen(Brush.new); p.getBounds", "[0.0, 0.0, 1.0, 1.0]"),
        ("p = GraphicsPath.new; p.addEllipse([1, 1, 2, 2]); d = p.dup; p.addRectangle([0, 0, 9, 9]); d.getBounds",
         "[1.0, 1.0, 2.0, 2.0]"),
        ("Transform.new.class", "Transform"),
        # A quarter pie of the circle about (1, 1).
        ("p = GraphicsPath.new; p.addPie([0, 0, 2, 2], 0, 90); p.getBounds.map { |x| x.round(3) }", "[1.0, 1.0, 1.0, 1.0]"),
        ("p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0]], 0, 1); p.getPathData", "[]"),
        # From the second point one segment: one bezier from [1, 1] to [2, 0].
        ("p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0], [3, 1]], 1, 1, 0.5); d = p.getPathData; "
         "[d.size, d.first, d.last]", "[4, [1.0, 1.0], [2.0, 0.0]]"),
        ("p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1]], 1, 5, 0.5); p.getPathData", "[]"),
        ("p = GraphicsPath.new; p.addClosedCurve([[0, 0], [1, 0], [1, 1], [0, 1]], 0); p.getBounds", "[0.0, 0.0, 1.0, 1.0]"),
        ("p = GraphicsPath.new; p.addBeziers([[0, 0], [1, 1], [2, 1], [3, 0], [9, 9]]); p.getPathData.size", "4"),
        ("p = GraphicsPath.new; p.addRectangle([0, 0, 1, 1]); pen = Pen.new('red', 0.25); "
         "[p.isOutlineVisible([0, 0.5], pen), p.isOutlineVisible([0.5, 0.5], pen), p.isOutlineVisible([0, 0.5], Brush.new), "
         "p.isOutlineVisible([0, 0.5])]", "[true, false, false, false]"),
        ("p = GraphicsPath.new; p.addLine([0, 0], [1, 0]); c = CustomLineCap.new(p, 5, 0); c.setStrokeCaps('round', '2'); "
         "c.setStrokeJoin('bevel'); c.setWidthScale(2); pen = Pen.new; pen.setCustomEndCap(c.dup); pen.setCustomStartCap(3); "
         "[c.dup.class, pen.getWidth]", "[CustomLineCap, 1.0]"),
        # Without a path GDI+ refuses the cap; its copy holds none, and a pen takes it as no cap.
        ("c = CustomLineCap.new(nil, nil, 0).dup; c.setWidthScale(2); pen = Pen.new; pen.setCustomEndCap(c); "
         "pen.setMiterLimit(3); pen.scaleTransform(2, 1); pen.resetTransform; pen._dump(0)", '"255:0:0:0:1.000000"'),
    ]
    return compare(tool, table)


def case_bitmap(tool):
    table = [
        ("[Bitmap.new.sizePixels, Bitmap.new(4, 2).sizePixels, Bitmap.new(4, 2, 16).sizePixels, Bitmap.new(0).sizePixels, "
         "Bitmap.new([3]).sizePixels]", "[[1, 1], [32, 16], [64, 32], [1, 1], [24, 24]]"),
        ("b = Bitmap.new(8); [b.width, b.width(16), b.width(0), b.size]", "[8.0, 4.0, 64.0, [8.0, 8.0]]"),
        ("b = Bitmap.new(1); b.setPixel(3, 4, 'RED'); c = Marshal.load(Marshal.dump(b)); "
         "[c.sizePixels, c.getPixel(3, 4).getARGB, c.getPixel(4, 4).getARGB]", "[[8, 8], [255, 255, 0, 0], [0, 0, 0, 0]]"),
        ("b = Bitmap.new(1); c = b.dup; b.setPixel(0, 0, 'RED'); c.getPixel(0, 0).getARGB", "[0, 0, 0, 0]"),
        ("Bitmap._load('')", "nil"),
        ("d = Bitmap.new(1).lock; GC.start; [d.width, d.bpp, d.toArray.size]", "[8, 4, 256]"),
        ("b = Bitmap.new(1); d = b.lock; b.unlock(d); [d.toArray, d.pixels]", "[[], 0]"),
        # Outside a component there is no bitmap table to name: references load nothing, and
        # pictures dump as hexadecimal PNG bytes (an even length).
        ("[Bitmap._load('005'), Bitmap._load('0012 '), Bitmap.new(1)._dump(0).length.even?]", "[nil, nil, true]"),
    ]
    return compare(tool, table)


def case_lineformat(tool):
    # Only a code view's parser makes a LineFormat with lines to write into.
    table = [
        ("LineFormat.new.class", "LineFormat"),
        ("['newLine', 'clear'].map { |m| begin; LineFormat.new.send(m); 'ran'; rescue TypeError; 'TypeError'; end }",
         '["TypeError", "TypeError"]'),
        ("begin; LineFormat.new.addSection(0, 1, :keyword); rescue TypeError; 'TypeError'; end", '"TypeError"'),
    ]
    return compare(tool, table)


WORK = ""

CASES = {"path": case_path, "paint": case_paint, "bitmap": case_bitmap, "registry": case_registry, "droplist": case_droplist, "color": case_color, "midi": case_midi, "frame": case_frame, "playback": case_playback, "lineformat": case_lineformat}


def main(argv):
    # Each case is called with the tool and a folder; the evaluations share the folder's settings.
    def bind(case):
        def call(tool, work):
            global WORK
            WORK = work
            return case(tool)
        return call
    return ruby_cases.main(argv, {name: bind(case) for name, case in CASES.items()}, __doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
