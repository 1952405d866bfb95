// CInstRubyEdit (TypeIds::RubyEdit): the Ruby component, whose behaviour is a script. It has any
// number of inputs and outputs of the 20 connector types a script can handle, each with a
// label; it keeps its script text, compiles it into methods of its script object (a RubyEdit
// object, ruby/RubyEditClass.h) and calls them when values, triggers and MIDI arrive; it sets its
// outputs from what the script stores and sends, and saves and restores the script's state with
// the schematic.
//
// Threads: every Ruby value is made, read and changed on the Ruby thread only. Other threads
// post Ruby thread events through the component and wait for them. What an output answers to a
// pull is a native copy taken on the Ruby thread whenever the outputs may have changed (the
// output snapshot), read under the snapshot lock on the pulling thread: no Ruby value is read
// off the Ruby thread. An array, area or colour answer is a copy in storage of the pulling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/Listener.h"
#include "look/GdiplusNames.h"
#include "model/CodeEditorsFace.h"
#include "model/Inst.h"
#include "model/PanelControlsFace.h"
#include "model/TimedEvent.h"
#include "model/values/FontInfo.h"
#include "model/values/MidiMessage.h"
#include "model/values/PaintTool.h"
#include "model/values/SharedBitmap.h"
#include "model/values/StringFormatInfo.h"
#include "ruby/RubyConsole.h"
#include "ruby/RubyScriptOwner.h"

class CRubyThreadEvent;

// The tagged value that carries one value between the component and the Ruby thread: a
// connector type id (or kConnector for a connector named by index and label; 0 for no value),
// with the value held natively.
struct RubyEventValue {
  static constexpr int kConnector = 1999;
  int kind = 0;
  CString text;
  float number = 0.0f;
  int integer = 0;
  bool flag = false;
  CMidiMessage midi;
  Gdiplus::PointF point;
  Gdiplus::RectF area;
  bool hasArea = false;
  DWORD colour = 0;
  bool hasColour = false;
  wb::FloatArray floats;
  wb::IntArray ints;
  wb::StringArray strings;
  wb::PointArray points;
  std::shared_ptr<CPaintTool> tool;
  std::shared_ptr<CFontInfo> font;
  std::shared_ptr<Gdiplus::StringFormat> format;
  std::shared_ptr<Gdiplus::Bitmap> image;
  RubyValue ruby = wb::kRubyNil;  // kind Value: the Ruby value itself (kept alive by its sender)
  // Kind Value: samples that came with it (a stream bridge's frame), put into the Frame on the
  // Ruby thread.
  bool hasSamples = false;

  // The Ruby value (Ruby thread).
  RubyValue ToRubyValue() const;
};

class CInstRubyEdit : public CInst,
                      public IRubyScriptOwner,
                      public wb::IScriptValueOwner,
                      public IMultiLineEditorOwner,
                      public IKeyboardListener,
                      public IPanelEditOwner {
 public:
  CInstRubyEdit(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstRubyEdit() override;

  // --- CInst ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void AfterLoad() override;
  void Unregister(CInst* component) override;
  void Register(CInst* component) override;
  bool Resize(Gdiplus::SizeF size) override;
  bool IsResizable() override { return true; }
  Gdiplus::RectF GetRect(float zoom) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  bool HasError() override;
  void SetInputType(int i, int type) override;
  void SetOutputType(int i, int type) override;
  bool CanRetypeInput(int) override { return true; }
  bool CanRetypeOutput(int) override { return true; }
  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;
  // The user names, adds, removes and reorders every connector of the script, on both sides.
  bool IsInputEditable(int) override { return true; }
  bool IsOutputEditable(int) override { return true; }
  int GetFirstEditableInput() override { return 0; }
  int GetFirstEditableOutput() override { return 0; }
  void OnRemoveInput(int i) override;
  void OnInsertInput(int i) override;
  void OnMoveInput(int i, bool up) override;
  void OnRemoveOutput(int i) override;
  void OnInsertOutput(int i) override;
  void OnMoveOutput(int i, bool up) override;
  void SetData(CStateData* data) override;
  CStateData* GetData() override;
  // The body: the script in a code view at the top, the divider and the message pane below it
  // (the error, or that there is none); a click into the code opens the code editor there.
  void DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                int flags) override;
  void GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) override;
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  void OnMouse(CGuiMouseEvent* event) override;
  // The height of the message pane that shows (grid units), and the code area (relative to the
  // schematic).
  float GetMessagePaneHeight() const;
  Gdiplus::RectF GetCodeArea();
  // The parts of the body below the code (grid units, relative to the schematic): the divider,
  // the message pane and the ON/OFF button at its bottom right.
  Gdiplus::RectF GetDividerArea();
  Gdiplus::RectF GetPaneArea();
  Gdiplus::RectF GetOnOffArea();
  // The buttons that add an input or output by a drag, below the last pin of each side.
  Gdiplus::RectF GetAddButtonArea(bool outputs);
  void DrawConnectors(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, bool highlight) override;
  // The messages as text: the error, or the watches ("name: value" lines), the result and the
  // console, each block after an empty line; what a right click in the pane copies.
  CString GetMessages() const;
  // The pane's scroll position and range (grid units) after its last drawing.
  float GetPaneScroll() const { return m_paneScroll; }
  float GetPaneScrollRange() const;
  float GetPaneHeightSetting() const { return m_paneHeight; }
  // The code as the editors take it: the script, its line flags and the line shown at the top.
  CMultiLineStateData GetCodeState() const;

  // --- IMultiLineEditorOwner: the script's code editor ---
  CString GetSnippetCategory() const override { return "Ruby"; }
  // The script's `parse` colours the text through a LineFormat, on the Ruby thread, timed as the
  // script's other calls are (on a time-out: no colours, the error shown); the error line is
  // the component's error mark.
  void ParseText(const CString& text, std::vector<CTextColourRanges>& lines, int& errorLine) override;
  void OnTextChanged(const CMultiLineStateData& state) override;
  void OnEditorClosed(const CMultiLineStateData& before, const CMultiLineStateData& after) override;
  Gdiplus::ARGB GetEditorColour(int index, bool background) override;
  Gdiplus::ARGB GetTokenColour(int kind, bool background) override;
  // The event methods' sub-menu; a method's command inserts its empty definition.
  void AddContextMenuItems(std::vector<CodeMenuItem>& menu) override;
  bool OnContextCommand(UINT id, CString& replacement) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override;
  CPaintTool* R2L_GetPaintTool(DWORD triggerId, WORD outIndex) override;
  CFontInfo* R2L_GetFont(DWORD triggerId, float scale, WORD outIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override;
  CStringFormatInfo* R2L_GetStringFormat(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  void T_Event(CTimedEventBase* event, WORD inIndex) override;
  // The view chain: the script draws into what arrives at a View input and hears of a changed
  // view area; draws, view questions and redraw requests pass through the View outputs whose
  // pass-through bit is set.
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_ViewAreaChanged(DWORD triggerId, WORD inIndex) override;
  // The mouse: the views passed on hear it first; then the script's mouse methods, for the
  // points its `isInMousePoint` claims and for the held press.
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  // Keys, while the module is registered: the script's `keyDown` and `keyUp` (character, key
  // code, repeat count, flags) say whether they used the key.
  bool OnKeyDown(BYTE character, UINT virtualKey, UINT repeatCount, UINT flags) override;
  bool OnKeyUp(BYTE character, UINT virtualKey, UINT repeatCount, UINT flags) override;
  void L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD inIndex) override;
  void L2R_GetWirelessOuts(DWORD triggerId, wb::WirelessOutList* outputs, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetViewArea(DWORD triggerId, WORD outIndex) override;
  CSchematicControlArea* R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) override;
  CInstModuleGui* R2L_GetViewObject(DWORD triggerId, WORD outIndex) override;
  void R2L_Redraw(DWORD triggerId, WORD outIndex) override;
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) override;
  void R2L_SetCapture(DWORD triggerId, CLink* link, WORD outIndex) override;
  void R2L_ReleaseCapture(DWORD triggerId, WORD outIndex) override;

  // --- connectors ---
  struct Pin {
    WORD type = 0;
    CString label;
  };
  // Gives the component these inputs and outputs (surplus ones from the end go), as a record
  // or the connector editor gives them.
  void SetConnectors(const std::vector<Pin>& inputs, const std::vector<Pin>& outputs);

  // --- the script ---
  const CString& GetScript() const { return m_script; }
  // Takes a new script text, as the code editor hands one over, and compiles and runs it with
  // `init` and `ready` (the component's Rebuild); then what shows its View inputs, its open
  // editor's colours and its message pane are drawn again.
  void SetScript(const CString& text);
  // Posts the compilation of the script (with `init` when asked); false when the event did not run.
  bool Recompile(bool init);
  bool IsOff() const { return m_off.load(); }
  // Switches the component off or on; switching on compiles again with `init` and `ready`.
  void SetOff(bool off, bool timedOut);
  CString GetErrorText() const;
  int GetErrorLine() const;
  CString GetResultText() const;
  std::map<CString, CString> GetWatches() const;
  wb::CRubyConsole& Console() { return m_console; }
  // Posts a Ruby thread event of this component and waits for it, with the rules of a
  // component's events: dropped while locked or off (unless it runs while off); an error belongs
  // to the name of the event that caused it.
  bool PostEvent(CRubyThreadEvent* event);
  // Calls a script method from any thread (posts "RunMethod-name"); kind 0 when not handled.
  RubyEventValue CallEventMethod(const CString& name, std::vector<RubyEventValue> args);

  // --- IRubyScriptOwner ---
  CInst* GetComponent() override { return this; }
  CSynth* GetScriptEngine() const override { return m_synth; }
  void SwitchOffTimedOut() override;
  void EventDroppedForAnotherScript() override;
  wb::CRubyConsole* GetConsole() override { return &m_console; }
  int GetScriptTimeout() const override { return m_timeout.load(); }
  void IncrementOutputStamp() override { ++m_outputStamp; }
  RubyValue GetPendingOutput(int key) override;
  void SetOutputValue(int outputIndex, RubyValue value) override;
  void ClearPendingOutput(int key) override;
  using CInst::Draw;
  void Draw(int viewInput, const CString& label) override;
  void RunScheduledMethod(const CString& name, RubyValue arguments) override;
  int InputIndexOf(RubyValue value) override;
  int OutputIndexOf(RubyValue value) override;
  bool IsInTrigger() const override { return m_inTrigger; }
  void AddOutputToTrigger(int outputIndex, int key) override;
  void SetPendingOutput(int key, RubyValue value) override;
  void SetupInputVariables() override;
  void ClearErrors() override;
  void SetScriptTimeout(int milliseconds) override { m_timeout = milliseconds; }
  // The message pane is drawn again (queued, from any thread) when it shows.
  void MessagesChanged() override;
  void SetWatch(const CString& label, const CString& text) override;
  void SetViewPassthrough(int output, bool on) override;
  bool GetViewPassthrough(int output) const override;
  void ScriptObjectFreed() override { m_ruby->scriptObject = wb::kRubyNil; }

  // --- wb::IScriptValueOwner (the thread that fires the timed event) ---
  void TakeOutputValue(int outIndex, ULONGLONG value, int key) override;
  void ReleasePendingValue(int key) override;
  void ScheduledMethodDue(const CString& method, int key) override;
  void FiredTooOften() override { SetOff(true, true); }
  // With an engine: the message box with the text, caption and style (platform/Dialogs.h; one
  // that cannot be shown is logged and answers its default button), then the script's
  // messageBoxFinished (request id, answer) when it has one, the answer "ok", "cancel", "abort",
  // "retry", "ignore", "yes" or "no" (empty for any other).
  void ShowMessageBox(int requestId, const CString& text, const CString& caption, UINT style) override;
  // The error line is marked in the open code editor (whose state the code takes), or else in
  // the code's own line flags, and the body is drawn again.
  void RefreshEditor() override;
  // The menu of the items at the point of the input's view, in the window that shows it; then the
  // script's dropListFinished (id, index, name) or dropListCanceled (id).
  void ShowDropList(const CTimedEventCreateDropList& request) override;
  // The edit box over the area of the input's view (one at a time); the script hears editChanged
  // (id, text) at every change and editFinished (id, text) at the end.
  bool ShowEdit(const CTimedEventCreateEdit& request) override;

  // --- IPanelEditOwner ---
  void OnPanelEditChanged(const CString& text) override;
  void OnPanelEditFinished(const CString& initialText, const CString& finalText, bool tabbed) override;

 private:
  // The id the script gave the drop list or edit box opened last; the edit box is being opened.
  int m_popupId = 0;
  bool m_creatingEdit = false;
  // Calls the script's method with the pop-up's id and the further values when it defines it.
  void CallPopupMethod(const char* name, const std::vector<RubyEventValue>& more);

  // What an output answers to pulls: native copies of @outs[i] made on the Ruby thread.
  struct OutputCopy {
    bool set = false;
    bool flag = false;
    int integer = 0;
    float number = 0.0f;
    CString text;
    Gdiplus::PointF point;
    Gdiplus::RectF area;
    Gdiplus::ARGB colour = 0;
    bool hasColour = false;
    wb::FloatArray floats;
    wb::IntArray ints;
    wb::StringArray strings;
    wb::PointArray points;
    std::shared_ptr<const CPaintTool> tool;
    std::shared_ptr<const CFontInfo> font;
    std::shared_ptr<CStringFormatInfo> format;
    std::shared_ptr<CSharedBitmap> bitmap;
  };
  using Snapshot = std::vector<OutputCopy>;

  // Ruby thread.
  void Compile(bool init, bool system);
  void InitRubyValues();
  // @ins and @outs follow connectors that came or went as a whole (a record, the JSON builder).
  void FitRubyValues();
  RubyValue CallMethod(const CString& name, const std::vector<RubyEventValue>& args);
  void ScanEventMethods();
  bool DefinesMethod(const char* name) const;
  int MethodArgCount(const CString& name);
  void ReportRubyError(const CString& methodName);
  void SetErrorText(const CString& text, int line);
  void SetResultText(const CString& text);
  void TakeSnapshot();
  // Runs work on the Ruby thread as an event of this component, with the output snapshot taken
  // afterwards.
  bool PostWork(const CString& name, std::function<void()> work, bool runsWhileOff = false);
  bool SaveState(std::vector<BYTE>& state);
  void LoadState(const std::vector<BYTE>& state);
  void CancelPendingEvents(bool all);
  void PostConnectorEdit(const char* name, const CString& rubyText, bool outputs);

  RubyEventValue ReadConnectorValue(int inIndex, DWORD triggerId);
  void PostInputEvent(int index, const RubyEventValue& value, double time);
  double EventTime() const;
  const OutputCopy* CopyOf(WORD outIndex, std::shared_ptr<const Snapshot>& keep) const;
  void PlaceOutputs();

  // The Ruby values of the component (Ruby thread), roots of the collector from the first
  // compilation on. They live apart from the component: when the component goes, a last event
  // lets go of them, and should that event not run they stay, harmless, rather than leave the
  // collector a root in freed memory.
  struct RubyRoots {
    RubyValue firstInput = wb::kRubyNil;  // nil
    RubyValue inputs = wb::kRubyNil;
    RubyValue outputs = wb::kRubyNil;
    RubyValue scriptObject = wb::kRubyNil;
    RubyValue pending = wb::kRubyNil;
    bool registered = false;
  };
  RubyRoots* m_ruby = new RubyRoots;

  float m_width = 40.0f;
  float m_height = 25.0f;
  float m_paneHeight = 6.0f;
  float m_restoreHeight = 0.5f;
  // The message pane's picture, drawn again when the messages, the zoom, the width or on/off
  // changed; the scroll position within it (grid units).
  std::unique_ptr<Gdiplus::Bitmap> m_paneBitmap;
  float m_paneBitmapZoom = 0.0f;
  bool m_paneBitmapOff = false;
  bool m_nothingToShow = true;
  std::atomic<bool> m_messagesChanged{true};
  float m_paneScroll = 0.0f;
  // A drag of the divider or the pane's scroll thumb, from the mouse's y and the scroll then.
  enum class BodyDrag { None, Divider, Thumb, AddInput, AddOutput } m_drag = BodyDrag::None;
  // An add button's drag: a connector more or less each two units the mouse moves.
  void DragAddButton(float mouseY);
  float m_dragStartY = 0.0f, m_dragStartScroll = 0.0f;
  void RenderMessagePane(float zoom);
  void DrawMessagePane(Gdiplus::Graphics* g, const Gdiplus::RectF& pane, float zoom);
  void ClampPaneScroll();
  // The scroll track and thumb in pixels of a zoom, from the pane's pixel rectangle.
  Gdiplus::RectF ThumbRect(const Gdiplus::RectF& pane, float zoom) const;
  void RedrawBody();
  // Sends a redraw with a fresh trigger id through every View input.
  void RedrawViewInputs();
  // A colour of the body: the style's id for a component that is on, or its pair when it is off.
  Gdiplus::ARGB BodyColour(int onId) const;
  // The text and its version are written on the UI thread and read by the Ruby thread's
  // compilation, which takes a copy of both under this lock.
  std::mutex m_scriptLock;
  CString m_script;
  std::map<int, int> m_lineFlags;
  int m_topLine = 0;  // the code view's first line
  CMousePositionInfo m_itemAt;
  int m_codeVersion = 0;
  int m_compiledVersion = -1;
  // The error of the last compilation, kept until the text compiles.
  CString m_compileError;
  int m_compileErrorLine = -1;
  bool m_defaultCodePending = true;
  std::atomic<bool> m_off{false};
  std::atomic<bool> m_saidDropped{false};  // the line for an event dropped was written
  std::atomic<int> m_timeout{-1000};
  std::atomic<int> m_outputStamp{-1};
  std::atomic<bool> m_eventMethods[31]{};
  bool m_inTrigger = false;
  std::vector<int> m_outputsToTrigger;
  std::vector<int> m_pendingKeys;
  std::atomic<std::uint64_t> m_viewPassthrough{~std::uint64_t{0}};
  // What the script's `draw` draws into, set by the UI thread while it waits for the draw.
  struct DrawContext {
    Gdiplus::Graphics* graphics = nullptr;
    float zoom = 0.0f;
    Gdiplus::RectF view;  // x, y: the offset in pixels; width, height: the view area, grid units
  };
  DrawContext m_draw;
  // What the script claims under the mouse; whether the mouse is inside the view (for
  // `mouseEnter` and `mouseLeave`) and whether dragged files are over it.
  CMousePositionInfo m_mouseInfo;
  bool m_mouseInside = false;
  bool m_dragOver = false;
  // A connector argument of the script's methods: the input's index and label.
  RubyEventValue ConnectorArgument(WORD inIndex);
  // Whether a script method's answer says it used the event (Int 1 or true).
  static bool Handled(const RubyEventValue& answer);
  void TrackMouseEnterLeave(const CGuiMouseEvent& event, WORD inIndex, bool captured);
  void DragFiles(CGuiMouseEvent& event, WORD inIndex);
  bool CallKeyMethod(const char* name, BYTE character, UINT virtualKey, UINT repeatCount, UINT flags);
  // View outputs whose pass-through bit is set, in output order.
  template <typename F>
  void ForEachPassingView(F&& f);
  // The first View input, for the questions that a passing View output answers.
  CConnectorIn* FirstViewInput();
  bool IsPassingView(WORD outIndex);
  // The script state last saved or loaded: written when a save cannot ask the script, or when
  // the script was never given the state (m_stateGiven: it ran, or its state was loaded into it).
  std::vector<BYTE> m_lastState;
  bool m_stateGiven = false;

  mutable std::mutex m_messageLock;
  CString m_errorText;
  CString m_errorEventName;
  int m_errorLine = -1;
  CString m_resultText;
  std::map<CString, CString> m_watches;
  wb::CRubyConsole m_console;

  mutable std::mutex m_snapshotLock;
  std::shared_ptr<const Snapshot> m_snapshot;
};
