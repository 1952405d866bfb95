// The picture clipping: Shift+C, D, F or X puts a picture of the selection, as the window shows
// it, cut to the selection's region with four transparent grid units around (white on the
// clipboard), on the clipboard; D and F save it as a PNG file in the clippings folder as well.
#include <cmath>
#include <filesystem>
#include <memory>

#include "editor/window/SchematicWnd.h"
#include "engine/RedrawQueue.h"
#include "engine/Synth.h"
#include "model/values/SharedBitmap.h"
#include "platform/Clipboard.h"
#include "platform/Mutex.h"
#include "platform/ReplacingFile.h"
#include "util/Folders.h"

using Gdiplus::RectF;

CString ClippingsFolder() { return GetDocumentsFolder() + "/Wirebench/Clippings"; }

CString ClippingFileName(const CString& schematicPath) {
  CString base = "clip";
  if (!schematicPath.IsEmpty()) {
    CString name = GetFileNameOfPath(schematicPath);
    SplitOffExtension(name);
    name += " clip";
    name.Trim();
    base = name;
  }
  return MakeValidFileName(base) + ".png";
}

void CSchematicWnd::CopySelectionPicture(UINT vk) {
  if (m_view.GetSelection().empty()) return;
  const bool noLinks = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool keepSelection = vk == 'X' || vk == 'D';
  const bool save = vk == 'D' || vk == 'F';
  RectF region;
  if (keepSelection) {
    region = m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(!noLinks));
  } else {
    // The picture carries no selection marks nor action bar.
    region = m_view.ViewToClientRect(m_view.GetItemsBounds(m_view.GetSelection(), !noLinks, true, !noLinks));
    ClearSelection();
    Repaint(0);
  }
  // Whole grid units, and four of them around.
  const float z = m_view.GetZoom();
  const auto whole = [z](float v) { return static_cast<int>(std::round(v / z) * z); };
  const int margin = static_cast<int>(std::floor(z));
  const RectF cut(static_cast<float>(whole(region.X)), static_cast<float>(whole(region.Y)),
                  static_cast<float>(whole(region.Width)), static_cast<float>(whole(region.Height)));
  const int left = static_cast<int>(cut.X) - 4 * margin, top = static_cast<int>(cut.Y) - 4 * margin;
  const int width = static_cast<int>(cut.Width) + 8 * margin, height = static_cast<int>(cut.Height) + 8 * margin;
  if (width <= 0 || height <= 0) return;
  Gdiplus::Bitmap picture(width, height, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&picture);
    g.Clear(0x00000000);
    // In client pixels, cut to the region: the margin around it stays transparent.
    g.TranslateTransform(static_cast<float>(-left), static_cast<float>(-top));
    g.SetClip(cut);
    CSynth* synth = GetSynth();
    CSingleLock lock(synth ? &synth->Redraws().GetPaintLock() : nullptr, TRUE);
    if (Gdiplus::Bitmap* back = m_backBuffer.GetBitmap())
      g.DrawImage(back, RectF(0.0f, 0.0f, static_cast<float>(back->GetWidth()), static_cast<float>(back->GetHeight())));
  }
  if (save) {
    const CString folder = ClippingsFolder();
    std::error_code failed;
    std::filesystem::create_directories(folder.GetString(), failed);
    CString name = ClippingFileName(GetSynth() ? GetSynth()->GetSchematicPath() : CString());
    MakeUniqueFileName(folder, name);
    // A failing save is not reported: the picture still goes to the clipboard.
    const std::vector<BYTE> png = wb::EncodePng(&picture);
    if (!png.empty()) wb::ReplaceFileWith((folder + "/" + name).str(), png.data(), png.size());
  }
  // On the clipboard over white.
  Gdiplus::Bitmap onWhite(width, height, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&onWhite);
    g.Clear(0xFFFFFFFF);
    g.DrawImage(&picture, RectF(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
  }
  const std::vector<BYTE> png = wb::EncodePng(&onWhite);
  if (!png.empty()) wb::SetClipboardPicture(png);
}
