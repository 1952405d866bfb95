// Lists of pictures (the BitmapArray value: a growable list of bitmaps, any of which may be
// empty):
//   CInstBitmapArrayFromBitmap (TypeIds::BitmapArrayFromBitmap): a trigger copies the picture at
//     input 0 (in 32-bit premultiplied ARGB) into the entry at the index of input 1, growing the
//     list with empty entries up to it; no picture leaves the entry empty.
//   CInstBitmapArrayFromFile (TypeIds::BitmapArrayFromFile): a trigger loads an image file into
//     the entry at the index; the entry is decoded from a PNG copy of the file, so it does not
//     keep the file open. A missing file changes nothing (the outputs are still sent).
//   CInstBitmapArrayGetAt (TypeIds::BitmapArrayGetAt): a copy of one entry of a list, picked at a
//     trigger and again after loading.
// Both list builders own their entries and save them with the schematic in the format of input 3
// ("bmp", "jpeg", "gif", "tiff" or "png" exactly as written, anything else PNG; "none" saves the
// entries empty). An empty entry is saved as an empty record, which loads as nothing: the loaded
// list holds the saved pictures in order without gaps (with "none", no picture at all; a picture
// whose bytes do not decode loads as an empty entry in its place). An index below 0 or at the
// array limit or beyond (wb::kMaxArrayLength) leaves the list as it is and sends nothing; a saved
// list longer than that limit is a damaged record.
#pragma once

#include "model/Inst.h"
#include "model/values/InstTypes.h"
#include "platform/gdiplus/Gdiplus.h"

// The list of pictures a list builder owns.
class CInstBitmapArrayBuilder : public CInst {
 public:
  CInstBitmapArrayBuilder(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstBitmapArrayBuilder() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::BitmapArray* R2L_GetBitmapArray(DWORD triggerId, WORD outIndex) override { return &m_list; }
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  const wb::BitmapArray& GetList() const { return m_list; }

 protected:
  // The set or load step at an index of the list (0 up to the array limit).
  virtual void Fill(int index) = 0;
  // Makes the entry at the index (grown with empty entries) the picture, freeing the one before.
  void SetEntry(size_t index, Gdiplus::Bitmap* picture);
  int InIndex();

 private:
  void Clear();

  wb::BitmapArray m_list;
};

class CInstBitmapArrayFromBitmap : public CInstBitmapArrayBuilder {
 public:
  using CInstBitmapArrayBuilder::CInstBitmapArrayBuilder;

 protected:
  void Fill(int index) override;
};

class CInstBitmapArrayFromFile : public CInstBitmapArrayBuilder {
 public:
  using CInstBitmapArrayBuilder::CInstBitmapArrayBuilder;

 protected:
  void Fill(int index) override;
};

class CInstBitmapArrayGetAt : public CInst {
 public:
  CInstBitmapArrayGetAt(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstBitmapArrayGetAt() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override { return m_picked; }
  void AfterLoad() override;

 private:
  void Pick();

  CSharedBitmap* m_picked = nullptr;
};
