// CInstBitmapFile (TypeIds::BitmapFile): brings a picture into the schematic from an image file
// (upright by its EXIF orientation) or pasted from the clipboard (a PNG picture there; headless
// there is none) and hands it out with its width and height. The picture
// lives in the bitmap store (the engine's, else the process-wide one), shared with every
// component that holds a pixel-equal picture; the component keeps a counted reference to the
// entry. Saved as the entry's position in the schematic's bitmap table, or as the picture in PNG
// when the module is written without the table. While it is out of the schematic (deleted, with
// undo to come) it keeps only the entry's position. Linking an input sends it no trigger.
#pragma once

#include "model/InstProperty.h"
#include "model/Inst.h"

class CBitmapStore;
class CSharedBitmap;

class CInstBitmapFile : public CInstProperty {
 public:
  CInstBitmapFile(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstBitmapFile() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  bool IsInputLinked(int) override { return false; }
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  UINT EditorModuleId() const override { return 4008; }
  // The picture the editor module answers, shared through the store (none when it answers
  // none); outputs 0, 1 and 2 fire.
  void OnEditorOutput(DWORD triggerId, int outputIndex) override;

  const CSharedBitmap* GetEntry() const { return m_entry; }
  // The picture of an image file, or of the bytes of one (PNG, BMP, ...), becomes the picture and
  // the outputs hear of it; false, with the picture as it was, when nothing decodes.
  bool LoadFromFile(const CString& path);
  bool LoadFromMemory(const BYTE* bytes, size_t size);

 private:
  CBitmapStore& Store() const;
  void Release();
  void SendAll();
  void Paste();

  CSharedBitmap* m_entry = nullptr;
  int m_rememberedPosition = -1;
};
