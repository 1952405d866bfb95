// The bitmap file component.
#include "components/gui/InstBitmapFile.h"

#include <memory>
#include <vector>

#include "engine/BitmapStore.h"
#include "model/Connector.h"
#include "model/values/PaintTool.h"
#include "model/values/SharedBitmap.h"
#include "platform/Clipboard.h"

namespace {
// The first file versions whose records hold the property record, and the in-table flag.
constexpr int kPropertyVersion = 160;
// Records of versions 79 to 159 have this flag but no property record; older ones start straight
// with the picture.
constexpr int kInTableVersion = 79;
}  // namespace

CInstBitmapFile::CInstBitmapFile(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstProperty(typeId, parent, position) {
  Gdiplus::Startup();  // records decode their pictures
  AddToParentRegisterList();
}

CInstBitmapFile::~CInstBitmapFile() { Release(); }

// The choice follows m_synth at the moment of the call, so an entry has to be released while
// m_synth is what it was when the entry was taken.
CBitmapStore& CInstBitmapFile::Store() const { return m_synth ? BitmapStoreOf(*m_synth) : GetGlobalBitmapStore(); }

// Clearing the pointer makes a second call do nothing, so the reference is given back once.
void CInstBitmapFile::Release() {
  if (m_entry) Store().ReleaseBitmap(m_entry);
  m_entry = nullptr;
}

void CInstBitmapFile::SendAll() {
  const DWORD id = NewTriggerId();
  for (int i = 0; i < 3; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(id);
}

// Input 1 lets the old picture go before the file is read: a path that gives no entry leaves the
// component empty and sends nothing. LoadFromFile, in contrast, keeps the old picture on failure.
// Input 3 empties the component and does tell the outputs.
void CInstBitmapFile::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 1) {
    CConnectorIn* pathIn = GetInput(0);
    const CString path = pathIn ? pathIn->GetString(triggerId) : CString();
    Release();
    m_entry = Store().AddFromFile(path);
    if (m_entry) SendAll();
  } else if (inIndex == 2) {
    Paste();
  } else if (inIndex == 3) {
    Release();
    SendAll();
  }
  if (m_propertyFlag) TriggerEditorInput(1);
}

void CInstBitmapFile::OnEditorOutput(DWORD triggerId, int) {
  if (!m_editor) return;
  Release();
  CSharedBitmap* edited = m_editor->R2L_GetBitmap(triggerId, 0);
  if (edited && edited->GetBitmap() && m_synth) {
    // The store takes a copy of its own unless it holds an equal picture already.
    Gdiplus::Bitmap* copy = wb::PargbCopy(edited->GetBitmap());
    m_entry = Store().AddBitmap(copy);
    // The copy still belongs to this method when the store gave no entry or answered with one that
    // holds another bitmap.
    if (!m_entry || m_entry->GetBitmap() != copy) delete copy;
  }
  SendAll();
}

void CInstBitmapFile::Paste() {
  // A picture on the clipboard (as PNG) becomes the picture; without an engine, or with nothing
  // on the clipboard that decodes, nothing changes.
  std::vector<BYTE> png;
  if (!m_synth || !wb::ReadClipboard("image/png", png)) return;
  LoadFromMemory(png.data(), png.size());
}

// The new entry is taken before the old one is released, so each failing path returns with m_entry
// untouched.
bool CInstBitmapFile::LoadFromFile(const CString& path) {
  CSharedBitmap* entry = Store().AddFromFile(path);
  if (!entry) return false;
  if (!entry->GetBitmap() || entry->GetWidth() == 0 || entry->GetHeight() == 0) {
    Store().ReleaseBitmap(entry);  // a file that does not decode
    return false;
  }
  Release();
  m_entry = entry;
  SendAll();
  return true;
}

bool CInstBitmapFile::LoadFromMemory(const BYTE* bytes, size_t size) {
  if (!bytes || !size) return false;
  std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromMemory(bytes, size));
  if (!image) return false;
  auto* entry = new CSharedBitmap(image.release());
  // SaveData writes the saved image rather than the displayed one, so the entry needs both.
  entry->SetSavedImage(wb::PargbCopy(entry->GetBitmap()));
  // The store may answer with a different entry that it already holds, so only the returned
  // pointer is used from here on.
  CSharedBitmap* stored = Store().Add(entry);
  if (!stored) return false;
  Release();
  m_entry = stored;
  SendAll();
  return true;
}

CSharedBitmap* CInstBitmapFile::R2L_GetBitmap(DWORD, WORD outIndex) { return outIndex == 0 ? m_entry : nullptr; }

int CInstBitmapFile::R2L_GetInt(DWORD, WORD outIndex) {
  if (!m_entry) return 0;
  if (outIndex == 1) return static_cast<int>(m_entry->GetWidth());
  return outIndex == 2 ? static_cast<int>(m_entry->GetHeight()) : 0;
}

// The position has to be read before Release, which clears m_entry.
void CInstBitmapFile::Unregister(CInst* component) {
  CInstProperty::Unregister(component);
  if (!m_synth || !m_entry) return;
  m_rememberedPosition = Store().IndexOf(m_entry);
  Release();
}

void CInstBitmapFile::Register(CInst* component) {
  CInstProperty::Register(component);
  if (!m_synth || m_rememberedPosition < 0) return;
  Release();
  m_entry = Store().GetAt(m_rememberedPosition);
  // Back to -1, so that SaveData asks the store for the position of the entry again.
  m_rememberedPosition = -1;
}

// At version 100 the flag is read first: 1 is followed by a table position, where -1 means no
// picture, and 0 by the picture itself. At version 50 the picture is read at once.
void CInstBitmapFile::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion >= kPropertyVersion) LoadPropertyRecord(ar, fileVersion);
  Release();
  if (fileVersion >= kInTableVersion) {
    BYTE inTable = 0;
    ar >> inTable;
    if (inTable) {
      int position = -1;
      ar >> position;
      if (position >= 0) m_entry = Store().GetAt(position);
      return;
    }
  }
  std::unique_ptr<Gdiplus::Bitmap> decoded(LoadBitmapFromArchive(ar));
  if (!decoded) return;
  auto* entry = new CSharedBitmap(wb::PargbCopy(decoded.get()));
  entry->SetSavedImage(decoded.release());
  m_entry = Store().Add(entry);
}

void CInstBitmapFile::SaveData(CArchive& ar) {
  SavePropertyRecord(ar);
  if (m_synth && BitmapsByReference()) {
    // The remembered position comes first because Unregister has already cleared m_entry by then.
    const int position = m_rememberedPosition >= 0 ? m_rememberedPosition : (m_entry ? Store().IndexOf(m_entry) : -1);
    ar << static_cast<BYTE>(1) << position;
    return;
  }
  ar << static_cast<BYTE>(0);
  if (m_entry && m_entry->GetSavedImage())
    SaveImageToArchive(ar, m_entry->GetSavedImage(), u"image/png");
  else
    ar << static_cast<unsigned>(0);
}
