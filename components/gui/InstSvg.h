// The SVG picture: keeps an SVG file's text in the schematic and renders it into a bitmap of a
// chosen size, handed out on its Bitmap output.
#pragma once

#include <memory>
#include <vector>

#include "components/gui/InstBitmapOps.h"

namespace wb::svg {
struct Image;
}

// Type id 1185: inputs 0 file path, 1 width, 2 height, 3 horizontal mode, 4 vertical mode
// ("fit", "aspect", else the natural size centred), 5 load; outputs 0 the picture, 1 loaded,
// 2 not found.
class CInstSvg : public CInstBitmapOwner {
 public:
  // The longest text a load keeps; a longer file is cut there.
  static constexpr size_t kMaxText = 1048576;

  CInstSvg(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstSvg() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  void LoadFile();
  void Render(const wb::svg::Image& image);

  std::vector<char> m_text;  // the file's bytes and a zero byte; empty without a text
  std::unique_ptr<wb::svg::Image> m_image;
};
