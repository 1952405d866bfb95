// CPrimitiveSymbol: the descriptor of one component kind (type id 1 to 1199): its name, the
// rectangle of its body relative to the component's position, its input and output pins with
// their connector types and texts, the drawn parts of its symbol, a flag word, group texts and
// the user's tags. The process-wide table holds one slot per type id and is built once, on first
// use, by the generated definition builders with the set-up helpers below.
//
// Drawn parts and the layout of the standard look exist only in run mode 0 (the editor); in the
// other run modes a descriptor is its name, body, pins and flags. The drawn parts are figures of
// the drawing layer, which the catalogue holds but neither makes, lays out nor frees: it asks the
// look table that the drawing layer fills in (catalogue/SymbolLookTable.h). Finding and drawing
// the parts is the drawing layer's own (look/SymbolLook.h).
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CGraphicsObj;
class CInst;
class CConnectorOut;
class CConnectorIn;
namespace wb {
struct ConnectorTypeInfo;
namespace descriptors {
struct Part;
}
}  // namespace wb

// One pin of a descriptor: the connector a component of the kind gets at (x, y).
class CSymbolPin {
 public:
  CSymbolPin(const wb::ConnectorTypeInfo* type, const CString& name, const CString& help, float x, float y)
      : m_type(type), m_name(name), m_help(help), m_x(x), m_y(y) {}

  // The connector type number of the pin.
  int GetConnectorType() const;

  const wb::ConnectorTypeInfo* m_type;  // the connector type's row of the catalogue
  CString m_name;              // short name; the standard look draws a non-empty one as label
  CString m_help;
  float m_x;                   // centre of the connector, grid units from the component position
  float m_y;
};

class CPrimitiveSymbol {
 public:
  // The flag word.
  enum Flags : DWORD {
    FlagListed = 0x1,                 // listed in the toolbox
    FlagBit2 = 0x2,                   // meaning unknown: carried as defined; no operation tests it
    FlagBit4 = 0x4,                   // meaning unknown (set on modules, module I/O, sequencers); untested
    FlagSuperseded = 0x8,             // drawn with the superseded outline
    FlagExperimental = 0x10,          // listed while "Show Experimental Components" is on
    FlagDmx = 0x20,                   // each of these: listed only while its setting is on
    FlagKestrix = 0x40,
    FlagIRacing = 0x80,
    FlagLabJack = 0x100,
    FlagMeasurementComputing = 0x200,
    FlagNetvox = 0x400,
    FlagOwl = 0x800,
    FlagPhidgets = 0x1000,
    FlagWii = 0x2000,
    FlagXBox = 0x4000,
    FlagXimea = 0x8000,
    FlagSdkModule = 0x10000,          // kind of a user-written module library; listed like 0x1
  };

  explicit CPrimitiveSymbol(int id) : m_id(static_cast<WORD>(id)) {}
  ~CPrimitiveSymbol();
  CPrimitiveSymbol(const CPrimitiveSymbol&) = delete;
  CPrimitiveSymbol& operator=(const CPrimitiveSymbol&) = delete;

  // --- what the kind is ---
  int GetId() const { return m_id; }
  const CString& GetName() const { return m_name; }
  void SetName(const CString& name) { m_name = name; }
  // x offset, y offset, width, height in grid units.
  const Gdiplus::RectF& GetBody() const { return m_body; }
  void SetBody(const Gdiplus::RectF& body) { m_body = body; }
  DWORD GetFlags() const { return m_flags; }
  void AddFlags(DWORD flags) { m_flags |= flags; }
  const std::vector<CString>& GetGroupTexts() const { return m_groupTexts; }
  // The user's tags of the kind (the toolbox assigns and reads them on the UI thread).
  std::vector<CString>& GetTags() { return m_tags; }
  const std::vector<CString>& GetTags() const { return m_tags; }

  // --- pins ---
  const std::vector<CSymbolPin*>& GetInputs() const { return m_inputs; }
  const std::vector<CSymbolPin*>& GetOutputs() const { return m_outputs; }
  // Appends an input at (0, y); throws the string "Symbol %d: input symbol %d not found" for a
  // connector type without a symbol.
  void AddInput(float y, int type, const CString& name, const CString& help);
  // Appends an output at (body width - 2, y); throws "Symbol %d: output symbol %d not found".
  void AddOutput(float y, int type, const CString& name, const CString& help);

  // --- the standard look (its drawn parts made by the look table) ---
  // Name, body (-1, 0, 0, 2) and, in run mode 0, the standard background and title.
  void SetupStdPrimitive(const CString& name, bool titleFlag);
  // Pin numbers count from 1; the pin lies at y = 2 * pin + 1. An empty help takes the name, and
  // the name becomes empty; in run mode 0 a non-empty name gets a label part.
  void AddStdInput(int pin, int type, const CString& name, const CString& help, float middleGap);
  void AddStdInputById(int pin, int type, UINT nameId, UINT helpId, float middleGap);
  void AddStdOutput(int pin, int type, const CString& name, const CString& help, float middleGap);
  void AddStdOutputById(int pin, int type, UINT nameId, UINT helpId, float middleGap);
  // Bracket labels over pinCount pins from firstPin (run mode 0 only).
  void AddInputGroupLabel(int firstPin, int pinCount, const CString& text);
  void AddOutputGroupLabel(int firstPin, int pinCount, const CString& text);
  // Appends a group text unless it is empty.
  void AddText(const CString& text);

  // --- drawn parts (made and freed by the look table; found and drawn by look/SymbolLook.h) ---
  const std::vector<CGraphicsObj*>& GetItems() const { return m_items; }
  // Takes ownership of a drawn part of the look table and appends it.
  void AddItem(CGraphicsObj* item);
  // Appends the part the look table makes from the description; nothing while no table is
  // registered.
  void AddPart(const wb::descriptors::Part& part);

  // --- questions ---
  // True when a pin has the type, or an adaptable stream pin accepts it.
  bool HasPinOfConnectorType(int type) const;
  bool HasTag(const CString& tag) const;

  // --- use by components ---
  // One connector per pin, in pin order, at the pin's truncated position. Defined with the
  // connectors (model/).
  void CreateOutputConnectors(CInst* owner, std::vector<CConnectorOut*>& outputs) const;
  void CreateInputConnectors(CInst* owner, std::vector<CConnectorIn*>& inputs) const;

 private:
  void AddPin(std::vector<CSymbolPin*>& pins, float x, float y, int type, const CString& name,
              const CString& help, const char* side);
  // Deletes the drawn parts through the look table.
  void DeleteItems();

  WORD m_id;
  CString m_name;
  Gdiplus::RectF m_body;
  std::vector<CGraphicsObj*> m_items;
  std::vector<CSymbolPin*> m_inputs;
  std::vector<CSymbolPin*> m_outputs;
  std::vector<CString> m_groupTexts;
  std::vector<CString> m_tags;
  DWORD m_flags = 0;
};

// --- the table ---
namespace wb {
constexpr int kPrimitiveSymbolSlots = 1200;
}
// The 1200 slots by type id, built on first use (thread-safe) and read-only afterwards.
CPrimitiveSymbol** GetPrimitiveSymbolTable();
// The descriptor of a type id; null outside 1..1199 and for kinds without one.
CPrimitiveSymbol* GetPrimitiveSymbol(int id);
// A new empty descriptor in the slot; throws the C string "Symbols array is too small" for an id
// above 1199.
CPrimitiveSymbol* NewPrimitiveSymbol(CPrimitiveSymbol** table, int id);
// Library shut-down: deletes every descriptor of the table and empties its slots.
void FreePrimitiveSymbols();

namespace wb {
// Deletes the descriptors of any table of 1200 slots and empties them (tests build their own
// tables in other run modes).
void FreePrimitiveSymbolTable(CPrimitiveSymbol** table);
}  // namespace wb

// Runs the definition builders below over the slots of a table, with a measuring graphics in run
// mode 0 (platform/gdiplus/MeasuringSurface.h).
void BuildPrimitiveSymbolTable(CPrimitiveSymbol** table);

// The definition builders, run in this order by BuildPrimitiveSymbolTable. The measuring graphics
// is null outside run mode 0.
void BuildPrimitiveSymbols1(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring);  // ids 1..295
void BuildPrimitiveSymbols2(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring);  // ids 318..495
void BuildPrimitiveSymbols3(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring);  // ids 501..805
void BuildPrimitiveSymbols4(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring);  // ids 900..1094
void BuildPrimitiveSymbols5(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring);  // ids 1104..1199

// --- set-up helpers: body, pins with empty texts, and in run mode 0 the drawn parts that the look
// table makes ---
// Value edit: body (-1, -1, w, 4), w 10 for Boolean else 14; one input and output at y 1.
void SetupEditPrimitiveSymbol(CPrimitiveSymbol* symbol, int type, const CString& name);
// In/out source: body (-1, 0, width, 2); one output at y 1.
void SetupInOutPrimitiveSymbol(CPrimitiveSymbol* symbol, int outputType, int kind, const CString& name,
                               float width);
// In/out sink: body (-1, 0, width, 2); one input at y 1.
void SetupInOutSinkPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int kind, const CString& name,
                                   float width);
// In/out pass: body (-1, 0, width, 2); one input and one output at y 1.
void SetupInOutPassPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType, int kind,
                                   const CString& name, float width);
// Inline: body (-1, 0, width, 2); one input and one output at y 1.
void SetupInlinePrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType, const CString& name,
                                const CString& text, float width);
// Inline with the text of one string id as name and drawn text.
void SetupInlinePrimitiveSymbolById(CPrimitiveSymbol* symbol, int inputType, int outputType, UINT textId,
                                    float width);
// Inline split: body (-1, 0, width, 4); input at y 1, outputs at y 1 and 3.
void SetupInlineSplitPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType1,
                                     int outputType2, const CString& name, const CString& text, float width);
// Round: body (-1, 0, 6, 4); inputs at y 1 and 3, output at y 2.
void SetupRoundPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType1, int inputType2, int outputType,
                               int kind, const CString& name, const CString& text);
// The standard look with the name from a string resource.
void SetupStdPrimitiveSymbol(CPrimitiveSymbol* symbol, UINT nameId, bool titleFlag);

// Lays out a standard descriptor through the look table: body width and height from the title,
// the pin labels and the lowest pin; labels placed; outputs moved to the right edge. Nothing
// unless the run mode is 0, the measuring graphics exists and a look table is registered. Throws
// the integer 42 when the first two drawn parts are not the standard background and title.
void LayoutStdPrimitiveSymbol(Gdiplus::Graphics* measuring, CPrimitiveSymbol* symbol);
