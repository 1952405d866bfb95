// How the sequencer's tracks and clips draw: the track controls (a title with the track's type
// icon, its mute, solo and record buttons and name, and a knob, LED or meter showing its display
// value), the track and clip colours of the UI style, and the clips (a rounded box with a title
// bar over an image of the content: a waveform, note rectangles or an automation curve, rendered
// once into a bitmap and cached for its beat range, size and colours).
//
// No sequencer window belongs to this system: the caller stands in for one with a SeqView (the
// first visible beat, pixels per beat and left edge) and each track's lane rectangle. Drawing runs
// on the UI thread; the value items show values the audio thread updates without a lock.
#pragma once

#include <array>
#include <memory>

#include "look/GraphicsObj.h"
#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"

class ISeqIO;
class CSeqClip;
class CSeqTrackBase;

// The window geometry a clip lays itself out in.
struct SeqView {
  double firstBeat = 0.0;
  double pixelsPerBeat = 40.0;
  float left = 0.0f;
};

// The track's colours: background (selected or not), bottom border, grid main and sub lines,
// mute overlay.
std::array<Gdiplus::ARGB, 5> SeqTrackColours(bool selected);
// A clip's colours: background, foreground main, foreground secondary, border, title background,
// title foreground, title separator, of the set its colour index (0 to 10) picks.
std::array<Gdiplus::ARGB, 7> SeqClipColours(int colourIndex, bool selected);

class CGOSeqTrackButton : public CGraphicsObj {
 public:
  enum Kind { kMute = 0, kSolo = 1, kRecord = 2 };
  CGOSeqTrackButton(CSeqTrackBase* track, Kind kind) : m_track(track), m_kind(kind) {}
  int GetId() const override { return 3604 + m_kind; }
  bool IsChecked() const;
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  bool m_pressed = false;

 private:
  CSeqTrackBase* m_track;
  Kind m_kind;
};

class CGOSeqTrackTypeIcon : public CGraphicsObj {
 public:
  explicit CGOSeqTrackTypeIcon(CSeqTrackBase* track) : m_track(track) {}
  int GetId() const override { return 3603; }
  // The connector type the icon shows: Mono4 (audio), Midi, Preset (automation).
  int GetConnectorType() const;
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;

 private:
  CSeqTrackBase* m_track;
};

class CGOSeqTrackTitle : public CGraphicsObj {
 public:
  explicit CGOSeqTrackTitle(ISeqIO* io);
  int GetId() const override { return 3601; }
  // Lays out the icon, the three buttons and the text.
  bool SetRect(const Gdiplus::RectF& rect) override;
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  // The first visible button holding the point, else null.
  CGraphicsObj* HitTest(Gdiplus::PointF point) override;
  CGOSeqTrackButton& Button(int kind) { return *m_buttons[kind]; }
  CGOSeqTrackTypeIcon& Icon() { return m_icon; }
  const Gdiplus::RectF& TextRect() const { return m_textRect; }
  const CString& Text() const { return m_text; }

 private:
  ISeqIO* m_io;
  CGOSeqTrackTypeIcon m_icon;
  std::unique_ptr<CGOSeqTrackButton> m_buttons[3];
  Gdiplus::RectF m_textRect;
  CString m_text = "---";
};

class CGOSeqTrackValue : public CGraphicsObj {
 public:
  // False when the value is the same.
  bool SetValue(float value);
  float GetValue() const { return m_value; }

 protected:
  float m_value = 0.0f;
};

class CGOSeqTrackKnob : public CGOSeqTrackValue {
 public:
  int GetId() const override { return 3608; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
};

class CGOSeqTrackLed : public CGOSeqTrackValue {
 public:
  int GetId() const override { return 3609; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
};

class CGOSeqTrackMeter : public CGOSeqTrackValue {
 public:
  explicit CGOSeqTrackMeter(bool logarithmic) : m_logarithmic(logarithmic) {}
  int GetId() const override { return 3607; }
  // The filled part of the bar for a value: logarithmic, 0.3 below full scale at 1.0 (-3 dB of
  // headroom over 33 dB), or linear.
  float Scale(float value) const;
  // Drawn unscaled at its rectangle.
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;

 private:
  bool m_logarithmic;
};

class CGOSeqTrackControls : public CGraphicsObj {
 public:
  // The controls of the IO's track: MIDI tracks with an LED, audio tracks with a logarithmic
  // meter, automation tracks with a knob.
  explicit CGOSeqTrackControls(ISeqIO* io);
  int GetId() const override { return 3600; }
  bool SetRect(const Gdiplus::RectF& rect) override;
  // The background, the borders, the title, and the mute overlay over a track that is not
  // audible; the value item is drawn by the caller (GetValueItem).
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  CGraphicsObj* HitTest(Gdiplus::PointF point) override;
  CGOSeqTrackValue* GetValueItem() { return m_value.get(); }
  CGOSeqTrackTitle& Title() { return m_title; }

 private:
  ISeqIO* m_io;
  CGOSeqTrackTitle m_title;
  std::unique_ptr<CGOSeqTrackValue> m_value;
  bool m_meter;
};

// The controls with their value item showing the IO's display value.
void DrawSeqTrackControls(Gdiplus::Graphics* graphics, CGOSeqTrackControls& controls, ISeqIO* io);

// A track's lane: the track background (selected or not), the beat grid (a main line every
// `beatsPerBar` beats) up to `lastBeat`, the bottom border, the clips and the recording, and the
// mute overlay over a track that is not audible.
void DrawSeqTrackLane(Gdiplus::Graphics* graphics, CSeqTrackBase& track, const SeqView& view,
                      const Gdiplus::RectF& lane, double lastBeat, int beatsPerBar = 4);

// --- clips ---

// The clip's rectangle in the window: its beats across, the lane's height less 4 below its top + 1.
Gdiplus::RectF SeqClipScreenRect(const CSeqClip& clip, const SeqView& view, const Gdiplus::RectF& lane);
// Draws the clip; `area` is the track's visible clip area (the content is clipped to it).
void DrawSeqClip(Gdiplus::Graphics* graphics, CSeqClip& clip, const SeqView& view, const Gdiplus::RectF& lane,
                 const Gdiplus::RectF& area);
// The cached image of the clip's content for the beat range and size (null when there is none).
Gdiplus::Bitmap* RenderSeqClipImage(CSeqClip& clip, double from, double to, int width, int height);
// The clip the track is recording, drawn under the sequencer lock.
void DrawSeqRecording(Gdiplus::Graphics* graphics, CSeqTrackBase& track, const SeqView& view,
                      const Gdiplus::RectF& lane, const Gdiplus::RectF& area);

// The image a clip caches.
struct CSeqClipImage {
  std::unique_ptr<Gdiplus::Bitmap> bitmap;
  int width = 0, height = 0;  // as requested (a waveform's bitmap is at least 2 x 1)
  double from = 0.0, to = 0.0;
  std::array<Gdiplus::ARGB, 7> colours{};
};
