// The two ends by which `wirebench run` talks to the top module it runs, each a component of its
// own in the engine's root module (never saved: they have no type id of the catalogue):
//
// CRunSource holds one value and feeds one input of the top module through a link, as any
// component linked there would: pulls at its output answer with the value (the output's type
// converts it for the input, as the model converts on every link), and a new value goes on as a
// trigger, a MIDI message as that message. Until it is given a value it answers as nothing
// linked would (zero, an empty text, no area, colour or list).
//
// CRunProbe has one input for each output of the top module and reads what arrives: value
// outputs are pulled at every reading, trigger outputs counted and MIDI outputs collected
// between readings. It links only to the outputs it reads; stream outputs stay as the host
// linked them.
//
// The values themselves travel as JSON (ValueFromJson, ReadingOf): numbers, texts, true and
// false, and lists for arrays, points and areas; a Bitmap input takes the path of an image file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/Inst.h"
#include "model/values/InstTypes.h"
#include "model/values/MidiMessage.h"
#include "model/values/SharedBitmap.h"

namespace wb::tool {

// A value of one connector type, as a source holds it.
struct HeldValue {
  int type = 0;  // the connector type of the source's output
  float number = 0.0f;
  int integer = 0;
  bool boolean = false;
  CString text;
  Gdiplus::PointF point;
  Gdiplus::RectF area;
  Gdiplus::ARGB colour = 0;
  wb::FloatArray floats;
  wb::IntArray ints;
  wb::StringArray texts;
  wb::PointArray points;
  CMidiMessage midi;
};

// The value a JSON value gives an input of the connector type: the source's type and what it
// holds. A Template (or untyped) input takes the type of the JSON value's own kind; a stream
// input takes a number, through a Float source (a value read by stream code). Throws
// std::runtime_error saying what the type takes when the value does not fit it.
HeldValue ValueFromJson(const nlohmann::json& value, int inputType);

class CRunSource : public CInst {
 public:
  CRunSource(CInstCustom* root, int type);
  ~CRunSource() override;

  // Holds the value (of the source's type) and sends a trigger from the output; a MIDI value is
  // sent as its message.
  void Send(const HeldValue& value);
  // A trigger from the output, the value unchanged.
  void SendTrigger();

  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD, WORD) override { return m_bitmap.get(); }

 private:
  HeldValue m_value;
  std::unique_ptr<CSharedBitmap> m_bitmap;  // a Bitmap source's image, from the path it holds
  bool m_holds = false;  // until the first value, pulls answer as an unlinked input's do
};

class CRunProbe : public CInst {
 public:
  // Made in the root module, its inputs linked to the top module's outputs that it reads.
  CRunProbe(CInstCustom* root, CInstCustom* top);

  // Whether the probe reads output i (value, trigger, MIDI and bitmap outputs).
  bool Reads(int i) const;
  // The reading of output i as JSON: the pulled value; {"trigger": n} with the triggers since the
  // last reading; the MIDI messages since the last reading as hexadecimal texts; a bitmap's size
  // {"width": w, "height": h}, a list of bitmaps as the list of their sizes. Null for an
  // output the probe does not read or a value the type cannot print.
  std::string ReadingOf(int i);
  // The bitmap at output i (null when it is no Bitmap output or has none).
  CSharedBitmap* BitmapOf(int i);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;

 private:
  std::vector<int> m_triggers;
  std::vector<std::vector<CMidiMessage>> m_midi;
};

// The name of connector i of a side of the top module: its label without surrounding blanks,
// else the host's name for an unnamed channel ("In1", "Out1").
CString ConnectorName(const CConnectorBase* connector, const char* fallback, int i);

// Whether a connector type carries values that a source can hold and a probe can read.
bool IsReadableValueType(int type);

}  // namespace wb::tool
