// CInstCv: the base of the vision components, which work on OpenCV images through the companion
// library (components/devices/vision/VisionLibrary.h). Every trigger and every image request
// passes the gate first: while the OpenCV libraries or the companion are missing, the first use
// shows the message once per process and the components stay inert (triggers dropped, requests
// answered with nothing). Results kept from earlier (areas, counts, arrays, flags) answer without
// the gate.
//
// Between two vision components linked directly the OpenCV image itself travels
// (CVisionImageSource::VisionImage, which the VLC video input of the 32-bit build gives as
// well); a bitmap from any other component is converted once per pull (CvInputImage), and a vision component's image becomes a 32-bit ARGB bitmap only when another
// component asks for one (CvOutputImage: one channel as grey levels, three as colour, four with
// alpha; other depths scaled to bytes in a copy, so a shared image is never changed).
#pragma once

#include <memory>

#include "components/devices/vision/VisionApi.h"
#include "model/Inst.h"
#include "model/values/SharedBitmap.h"

// A component whose outputs hand their OpenCV images to a vision component linked to them
// directly, in place of bitmaps to convert.
class CVisionImageSource {
 public:
  // The OpenCV image of output `index` (null when none); valid until the component's next step.
  virtual wb::vision::Image* VisionImage(WORD index) = 0;

 protected:
  ~CVisionImageSource() = default;
};

// A bitmap's pixels as an 8-bit 3-channel image (`image` left empty without pixels); false
// without a bitmap or when its pixels cannot be read.
bool BitmapToImage(const CSharedBitmap* shared, wb::vision::Image* image, const wb::vision::Api* api);

// The image at an input for one processing step (read-only).
class CvInputImage {
 public:
  CvInputImage(CInst* owner, int input, DWORD triggerId, const wb::vision::Api* api);
  ~CvInputImage();
  CvInputImage(const CvInputImage&) = delete;
  CvInputImage& operator=(const CvInputImage&) = delete;
  // Null when there is none (no link, no bitmap, an empty image).
  const wb::vision::Image* Get() const { return m_image; }

 private:
  const wb::vision::Api* m_api;
  wb::vision::Image* m_image = nullptr;
  bool m_owned = false;
};

// A component's output image and the bitmap made from it on request.
class CvOutputImage {
 public:
  ~CvOutputImage();
  // The image (made empty when missing and `create`), to be written; marks the bitmap stale.
  wb::vision::Image* GetImage(const wb::vision::Api* api, bool create);
  // The image as it is, without making one (null when there is none or it is empty).
  wb::vision::Image* Current() const;
  // The image converted (when it changed) into the kept bitmap; null without an image.
  CSharedBitmap* GetBitmap(const wb::vision::Api* api);
  void Clear();

 private:
  const wb::vision::Api* m_api = nullptr;
  wb::vision::Image* m_image = nullptr;
  std::unique_ptr<CSharedBitmap> m_bitmap;
  bool m_stale = true;
};

class CInstCv : public CInst, public CVisionImageSource {
 public:
  using CInst::CInst;
  DWORD GetRequiredLibraries() override;
  wb::vision::Image* VisionImage(WORD index) override { return nullptr; }

 protected:
  static const wb::vision::Api* Gate();
  void SendAll(DWORD triggerId, std::initializer_list<int> outputs);
};
