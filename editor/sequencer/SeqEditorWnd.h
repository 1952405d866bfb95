// The sequencer window: the tracks of one engine's sequencer in two graphics panes side by side,
// with a splitter between them. The controls pane on the left holds a header per track (type
// icon, mute, solo and record buttons, name, and a meter, LED or knob of its display value); the
// lanes pane on the right holds the time line (bars and beats, the loop markers and the play
// head) over a lane per track with its clips. Colours come from the UI style's sequencer entries.
//
// A press on a track's mute, solo or record button presses it (drawn pressed while the pointer
// stays on it); the release over the same button switches the track's flag, a release elsewhere
// switches nothing. A press anywhere else on a track's header or lane makes it the current track,
// which both panes draw as selected. Every 40 ms the window follows what the audio thread changes:
// a track's display value (meter, LED, knob) redraws the headers, a moved play head the lanes.
// The window attaches itself to the engine's sequencer for its
// life: the sequencer has it forget a track that goes (and every track while the engine is being
// destroyed) and lay its panes out again when the tracks change.
#pragma once

#include <memory>
#include <vector>

#include "editor/controls/GraphicsControlWnd.h"
#include "engine/Sequencer.h"

class CGOSeqTrackControls;
class CSeqEditorWnd;
class CSynth;

class CSeqControlsPane : public CGraphicsControlWnd {
 public:
  explicit CSeqControlsPane(CSeqEditorWnd& owner) : m_owner(owner) {}
  ~CSeqControlsPane() override;

  // The headers of the sequencer's tracks, one lane high each below the time line's height.
  bool Layout(bool force) override;
  void DrawBackground(Gdiplus::Graphics* g, const CIntRect& rect) override;
  bool IsDragging() override { return m_pressedIo != nullptr; }
  void OnMouseDragAt(Gdiplus::PointF point, UINT flags) override;
  // The header of a track (null when it has none).
  CGOSeqTrackControls* ControlsOf(ISeqIO* io) const;
  // Takes each track's display value into its value item; true when one changed.
  bool UpdateValues();
  // Lets go of a pressed button of io's track.
  void Forget(ISeqIO* io);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnLButtonDown(Gdiplus::PointF at);
  void OnLButtonUp(Gdiplus::PointF at);
  // The button of the pressed kind on io's header, or null.
  CGraphicsObj* PressedButton() const;

  CSeqEditorWnd& m_owner;
  std::vector<ISeqIO*> m_tracks;
  std::vector<std::unique_ptr<CGOSeqTrackControls>> m_controls;
  ISeqIO* m_pressedIo = nullptr;
  int m_pressedKind = -1;
};

class CSeqLanesPane : public CGraphicsControlWnd {
 public:
  explicit CSeqLanesPane(CSeqEditorWnd& owner) : m_owner(owner) {}
  bool Layout(bool force) override;
  void DrawBackground(Gdiplus::Graphics* g, const CIntRect& rect) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawTimeLine(Gdiplus::Graphics* g, float width, double lastBeat);
  CSeqEditorWnd& m_owner;
};

class CSeqEditorWnd : public CWnd, public ISeqWindow {
 public:
  static constexpr int kHeaderWidth = 220, kLaneHeight = 48, kTimeLineHeight = 20, kSplitterWidth = 4;
  static constexpr double kPixelsPerBeat = 40.0;

  // Attaches to the engine's sequencer (none: a window that shows nothing).
  explicit CSeqEditorWnd(CSynth& synth);
  ~CSeqEditorWnd() override;

  void ForgetSeqIO(ISeqIO* io) override;
  void RelayoutPanes() override;
  ISeqIO* GetCurrentTrack() const override { return m_current; }
  void OnSequencerDeleted() override;
  // Makes a track current (null: none) and redraws both panes.
  void SetCurrentTrack(ISeqIO* io);

  CSequencer* GetSequencer() const { return m_sequencer; }
  // The sequencer's tracks in order (none without a sequencer).
  std::vector<ISeqIO*> GetTracks() const;
  // Whether the engine is being destroyed (or gone).
  bool IsClosing() const;
  CSeqControlsPane& GetControlsPane() { return m_controls; }
  CSeqLanesPane& GetLanesPane() { return m_lanes; }
  // The whole window as it shows: both panes at their places and the splitter.
  Gdiplus::Bitmap* Capture();

 protected:
  int OnCreate() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnTimer(UINT_PTR id) override;

 private:
  void PaintSplitter(Gdiplus::Graphics* g);
  double m_drawnPosition = -1;  // the play head the lanes show, in beats

  CSynth& m_synth;
  CSequencer* m_sequencer;
  bool m_engineGone = false;
  ISeqIO* m_current = nullptr;
  CSeqControlsPane m_controls;
  CSeqLanesPane m_lanes;
};
