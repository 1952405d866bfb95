/*
 * Connects Phidgets interface kits and a text display to numbered inputs and outputs. For the kits
 * one table row per kind, the layout, decides which input drives which board output and which
 * output reports which sensor or switch, so the shared class needs no code per kind. Board changes
 * are posted as sync events whose type is the output number; OnSyncEvent stores the value and
 * fires that output, and the R2L getters return it. The display goes mostly the other way: its
 * inputs become library calls, with m_screenSize kept to lay out text.
 */
#include "components/devices/vendors/InstPhidgetsIfKit.h"

#include <algorithm>
#include <cstdlib>

#include "catalogue/ConnectorTypes.h"
#include "model/Connector.h"

namespace wb::phidgets {
namespace {
// The values follow the field order of IfKitLayout: outputs, sensors, first sensor output, inputs,
// first input output, board ids. The sensor and input ranges of a kind must not overlap, because
// an event is told apart by its output number alone. A first output of 0 goes with a count of 0
// and is not used.
constexpr IfKitLayout k0_0_4{4, 0, 0, 0, 0, {64}};
constexpr IfKitLayout k0_0_8{8, 0, 0, 0, 0, {129}};
constexpr IfKitLayout k0_16_16{16, 0, 0, 16, 1, {68}};
constexpr IfKitLayout k2_2_2{2, 2, 1, 2, 3, {54}};
constexpr IfKitLayout k8_8_8{8, 8, 1, 8, 9, {69, 125}};
constexpr IfKitLayout kTouch{0, 1, 3, 2, 1, {118, 119}};

struct ScreenSize {
  int rows, columns, code;
};
constexpr ScreenSize kScreenSizes[] = {{1, 8, 2},  {2, 8, 3},  {1, 16, 4},  {2, 16, 5},  {4, 16, 6},  {2, 20, 7},
                                       {4, 20, 8}, {2, 24, 9}, {1, 40, 10}, {2, 40, 11}, {4, 40, 12}};
}  // namespace

// The row count is a single digit directly before the "x", so "2x20" and " 2X20 " give code 7,
// while "2 x 20" gives 0.
int ScreenSizeCode(const CString& text) {
  CString t = text;
  t.MakeLower();
  t.Trim();
  if (t.GetLength() < 2 || t[1] != 'x') return 0;
  const int rows = std::atoi(t.Left(1).GetString());
  const int columns = std::atoi(t.Mid(2).GetString());
  for (const ScreenSize& s : kScreenSizes)
    if (s.rows == rows && s.columns == columns) return s.code;
  return 0;
}

int ScreenRows(int code) {
  for (const ScreenSize& s : kScreenSizes)
    if (s.code == code) return s.rows;
  return 2;
}

int ScreenColumns(int code) {
  for (const ScreenSize& s : kScreenSizes)
    if (s.code == code) return s.columns;
  return 20;
}

// Returns one entry per row, with unused rows left empty. The last branch writes up to lines[3],
// so a caller may pass 1, 2 or at least 4 rows; the size table holds 1, 2 and 4. Text with line
// breaks is split at the breaks only, and its rows are not cut to the column count.
std::vector<CString> ScreenLines(CString text, int rows, int columns) {
  text.Replace("\r\n", "\n");
  std::vector<CString> lines(static_cast<size_t>(std::max(rows, 1)));
  const bool breaks = text.Find('\n') >= 0;
  if (rows == 1) {
    lines[0] = text;
  } else if (rows == 2) {
    if (!breaks) {
      lines[0] = text.GetLength() <= columns ? text : text.Left(columns);
      if (text.GetLength() > columns) lines[1] = text.Mid(columns);
    } else {
      const int cut = text.Find('\n');
      lines[0] = text.Left(cut);
      lines[1] = text.Mid(cut + 1);
    }
  } else {
    lines[0] = text;
    for (int i = 0; i < 3; ++i) {
      if (!breaks) {
        // The remainder moves down a row on each pass: 50 characters on 20 columns become 20, 20
        // and 10, and the loop ends at the row that fits.
        if (lines[i].GetLength() <= columns) break;
        lines[i + 1] = lines[i].Mid(columns);
        lines[i] = lines[i].Left(columns);
      } else {
        const int cut = lines[i].Find('\n');
        if (cut < 0) break;
        lines[i + 1] = lines[i].Mid(cut + 1);
        lines[i] = lines[i].Left(cut);
        // Stops once the remainder has no break left. With more than three breaks the fourth row
        // keeps the rest, breaks included.
        if (lines[i + 1].IsEmpty() || lines[i + 1].Find('\n') < 0) break;
      }
    }
  }
  return lines;
}

}  // namespace wb::phidgets

using wb::phidgets::IfKitLayout;

// The layout is kept by reference and must outlive the object, which the namespace-level constants
// do. The value stores are sized from its counts, so an index checked against the layout also fits
// the vector.
CInstPhidgetsIfKit::CInstPhidgetsIfKit(int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                       const IfKitLayout& layout)
    : CInstPhidgets(typeId, parent, position),
      m_layout(layout),
      m_sensors(static_cast<size_t>(layout.sensors), 0),
      m_states(static_cast<size_t>(layout.inputs), false) {}

// Each kind is bound to the constant of its own name, so a new kind needs a k constant here and an
// entry in WB_PHIDGETS_IFKIT_KINDS.
#define WB_PHIDGETS_IFKIT(Name)                                                                      \
  CInstPhidgets##Name::CInstPhidgets##Name(int typeId, CInstCustom* parent, Gdiplus::PointF position) \
      : CInstPhidgetsIfKit(typeId, parent, position, wb::phidgets::k##Name) {}
WB_PHIDGETS_IFKIT_KINDS(WB_PHIDGETS_IFKIT)
#undef WB_PHIDGETS_IFKIT

void CInstPhidgetsIfKit::SetHandlers(const wb::phidgets::Api& api) {
  api.CPhidgetInterfaceKit_set_OnSensorChange_Handler(
      m_handle, &CallIndexed<CInstPhidgetsIfKit, &CInstPhidgetsIfKit::OnSensorChange>, Cell());
  api.CPhidgetInterfaceKit_set_OnInputChange_Handler(
      m_handle, &CallIndexed<CInstPhidgetsIfKit, &CInstPhidgetsIfKit::OnInputChange>, Cell());
}

void CInstPhidgetsIfKit::OnAttach() {
  if (m_layout.sensors > 0) {
    if (const wb::phidgets::Api* api = wb::phidgets::GetApi(false))
      for (int i = 0; i < m_layout.sensors; ++i) api->CPhidgetInterfaceKit_setSensorChangeTrigger(m_handle, i, 1);
  }
  CInstPhidgets::OnAttach();
}

bool CInstPhidgetsIfKit::IsDeviceId(int id) {
  return std::find(m_layout.boardIds.begin(), m_layout.boardIds.end(), id) != m_layout.boardIds.end();
}

// The event type is the output itself: on the 8_8_8 layout sensor 3 is posted as 4 and digital
// input 3 as 12. An index outside the layout is dropped.
void CInstPhidgetsIfKit::OnSensorChange(int index, int value) {
  if (index >= 0 && index < m_layout.sensors) PostSyncEvent(new SyncEvent<int>(m_layout.sensorOut + index, value));
}

void CInstPhidgetsIfKit::OnInputChange(int index, int state) {
  if (index >= 0 && index < m_layout.inputs) PostSyncEvent(new SyncEvent<bool>(m_layout.inputOut + index, state == 1));
}

// The ranges that chose the event type also choose the cast, int for sensors and bool for inputs,
// so the posting methods must keep these value types. Types outside both ranges, such as attach
// events, belong to the base class.
void CInstPhidgetsIfKit::OnSyncEvent(SyncEventBase* event) {
  const int type = event->GetTypeCode();
  const int sensor = type - m_layout.sensorOut;
  const int input = type - m_layout.inputOut;
  if (m_layout.sensors > 0 && sensor >= 0 && sensor < m_layout.sensors) {
    m_sensors[static_cast<size_t>(sensor)] = static_cast<SyncEvent<int>*>(event)->GetValue();
    Fire(type);
  } else if (m_layout.inputs > 0 && input >= 0 && input < m_layout.inputs) {
    m_states[static_cast<size_t>(input)] = static_cast<SyncEvent<bool>*>(event)->GetValue();
    Fire(type);
  } else {
    CInstPhidgets::OnSyncEvent(event);
  }
}

void CInstPhidgetsIfKit::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // Input 2 drives board output 0. A trigger for an output is used up here even when no board is
  // attached, and does not reach the base class.
  const int output = inIndex - 2;
  if (output >= 0 && output < m_layout.outputs) {
    if (!m_synth || !m_attached) return;
    if (const wb::phidgets::Api* api = Library())
      api->CPhidgetInterfaceKit_setOutputState(m_handle, output, GetInput(inIndex)->GetBoolean(triggerId) ? 1 : 0);
    return;
  }
  CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
}

bool CInstPhidgetsIfKit::R2L_GetBoolean(DWORD triggerId, WORD outIndex) {
  const int input = outIndex - m_layout.inputOut;
  if (m_layout.inputs > 0 && input >= 0 && input < m_layout.inputs) return m_states[static_cast<size_t>(input)];
  return CInstPhidgets::R2L_GetBoolean(triggerId, outIndex);
}

int CInstPhidgetsIfKit::R2L_GetInt(DWORD, WORD outIndex) {
  const int sensor = outIndex - m_layout.sensorOut;
  if (m_layout.sensors > 0 && sensor >= 0 && sensor < m_layout.sensors) return m_sensors[static_cast<size_t>(sensor)];
  return 0;
}

// --- the text display ---

CInstPhidgets8_8_8LCD::CInstPhidgets8_8_8LCD(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstPhidgets(typeId, parent, position) {}

void CInstPhidgets8_8_8LCD::WriteText(const CString& text, int position) {
  const wb::phidgets::Api* api = Library();
  if (!api) return;
  // Empty text blanks rows 0 and 1 and returns here, so text[0] below has a character to read.
  if (text.IsEmpty()) {
    api->CPhidgetTextLCD_setDisplayString(m_handle, 0, const_cast<char*>(""));
    api->CPhidgetTextLCD_setDisplayString(m_handle, 1, const_cast<char*>(""));
    return;
  }
  const int rows = wb::phidgets::ScreenRows(m_screenSize);
  const int columns = wb::phidgets::ScreenColumns(m_screenSize);
  if (position == -1) {
    std::vector<CString> lines = wb::phidgets::ScreenLines(text, rows, columns);
    for (int i = 0; i < rows; ++i) api->CPhidgetTextLCD_setDisplayString(m_handle, i, const_cast<char*>(lines[static_cast<size_t>(i)].GetString()));
  } else if (position >= 0 && position < rows * columns) {
    api->CPhidgetTextLCD_setDisplayCharacter(m_handle, position / columns, position % columns,
                                             static_cast<unsigned char>(text[0]));
  }
}

void CInstPhidgets8_8_8LCD::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api) return;
  CConnectorIn* in = GetInput(inIndex);
  if (!in) return;
  switch (inIndex) {
    case 2: {
      CConnectorIn* pos = GetInput(3);
      int position = pos ? pos->GetInt(triggerId) : 0;
      // A linked position of 0 stays 0 and writes one character to the first cell; only an
      // unlinked 0 becomes -1 for the whole text.
      if (position == 0 && (!pos || !pos->HasLinks())) position = -1;
      WriteText(in->GetString(triggerId), position);
      break;
    }
    case 4: {
      const int c = in->GetInt(triggerId);
      api->CPhidgetTextLCD_setCursorOn(m_handle, c != 0);
      api->CPhidgetTextLCD_setCursorBlink(m_handle, c > 1);
      break;
    }
    case 5:
      api->CPhidgetTextLCD_setBacklight(m_handle, in->GetBoolean(triggerId) ? 1 : 0);
      break;
    case 6:
      // The scale is reversed before clamping, so 200 is sent as 55 and 300 as 0.
      api->CPhidgetTextLCD_setContrast(m_handle, std::clamp(255 - in->GetInt(triggerId), 0, 255));
      break;
    case 7:
      api->CPhidgetTextLCD_setBrightness(m_handle, std::clamp(in->GetInt(triggerId), 0, 255));
      break;
    case 8:
      api->CPhidgetTextLCD_setScreen(m_handle, in->GetInt(triggerId));
      break;
    case 9:
      // An unknown size leaves both the screen and m_screenSize as they were, so WriteText goes on
      // with the last size that was sent.
      if (const int code = wb::phidgets::ScreenSizeCode(in->GetString(triggerId))) {
        m_screenSize = code;
        api->CPhidgetTextLCD_setScreenSize(m_handle, code);
      }
      break;
    default:
      break;
  }
}

void CInstPhidgets8_8_8LCD::OnSyncEvent(SyncEventBase* event) {
  if (event->GetTypeCode() != wb::phidgets::kAttachEvent) {
    CInstPhidgets::OnSyncEvent(event);
    return;
  }
  // The attach event is handled here instead of in the base class, so that the order can be set:
  // screen, then size, then the other inputs. WriteText computes rows and columns from
  // m_screenSize, so the size has to be in place before text is laid out.
  TakeAttach();
  if (!m_attached) return;
  for (int i : {8, 9}) {
    CConnectorIn* in = GetInput(i);
    if (in && in->HasLinks()) L2R_TriggerId(NewTriggerId(), static_cast<WORD>(i));
  }
  ReapplyLinkedInputs();
}
