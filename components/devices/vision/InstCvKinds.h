// The vision components, on CInstCv. Each works when triggered and then sends the incoming
// trigger id on its outputs; an OpenCV failure empties the output image (the tracker goes idle).
//
// CInstCvGaussianBlur (TypeIds::CvGaussianBlur): kernel width and height (negative as 0, even
//   raised by 1), sigma x and y (negative as 0), reflect-101 borders.
// CInstCvEdgeDetect (TypeIds::CvEdgeDetect): Canny with thresholds 1 and 2, aperture 3, 5 or 7 by
//   input 3 (0 or less, 1, 2 or more), on the grey image; a 1-channel edge map.
// CInstCvColorDetect (TypeIds::CvColorDetect): the blobs of an HSV range (lower and upper as
//   IntArrays of three, else (0, 100, 100)) of at least the minimum area: output 0 their mask,
//   1 the largest blob's box, 2 the blob count, 3 and 4 its centre (0 while none is found).
// CInstCvMotionDetect (TypeIds::CvMotionDetect): the motion history of frames compared with the
//   frame three triggers older (threshold 30, duration 1 s, time deltas 0.05 and 0.5 s while
//   unlinked), on a monotonic clock: output 0 the history in the blue channel, 1 any motion, 2-6
//   the moving regions' centres, sizes and angles (regions of w + h >= 100 whose silhouette covers
//   5 % of their box).
// CInstCvObjectTracker (TypeIds::CvObjectTracker): input 2 starts CamShift tracking of the
//   selection (input 1) by its hue (minimum saturation 60 and value 32 while unlinked), input 3
//   stops; each image on input 0 moves the box (output 0, its angle on 1, output 2 tracking).
// CInstCvFeatureDetect (TypeIds::CvFeatureDetect): a cascade classifier from a file path (under
//   1024 characters, naming a file) or the cascade text itself; output 0 the first object, 1 the
//   count.
// CInstCvVideoDelay (TypeIds::CvVideoDelay): a line of copies; the output lags length - 1 frames.
// CInstCvVideoSave (TypeIds::CvVideoSave): input 4 starts writing the path (no extension: ".avi";
//   MJPG, or avc1 for another extension; a codec text of four characters wins) at the frame
//   rate (30 below 1) and the first frame's size (640 x 480 without one); input 0 adds frames
//   (scaled to that size), input 5 finishes the file. Output 0: recording.
// CInstCvVideoCapture (TypeIds::CvVideoCapture): camera frames through V4L2: input 1 opens the
//   camera of input 0, 2 closes, 3 grabs a frame (mirrored by input 4).
#pragma once

#include <deque>
#include <vector>

#include "components/devices/vision/InstCv.h"
#include "model/values/InstTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

// The four filters: a pull before the first trigger processes once.
class CInstCvFilter : public CInstCv {
 public:
  using CInstCv::CInstCv;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override;
  wb::vision::Image* VisionImage(WORD index) override;

 protected:
  // Writes `out` from `in`; false when OpenCV failed.
  virtual bool Operate(const wb::vision::Api* api, const wb::vision::Image* in, wb::vision::Image* out, DWORD triggerId) = 0;
  CvOutputImage m_out;

 private:
  void Process(const wb::vision::Api* api, DWORD triggerId);
  bool m_processed = false;
};

class CInstCvGaussianBlur : public CInstCvFilter {
 public:
  using CInstCvFilter::CInstCvFilter;

 protected:
  bool Operate(const wb::vision::Api* api, const wb::vision::Image* in, wb::vision::Image* out, DWORD triggerId) override;
};

class CInstCvEdgeDetect : public CInstCvFilter {
 public:
  using CInstCvFilter::CInstCvFilter;

 protected:
  bool Operate(const wb::vision::Api* api, const wb::vision::Image* in, wb::vision::Image* out, DWORD triggerId) override;
};

class CInstCvColorDetect : public CInstCvFilter {
 public:
  using CInstCvFilter::CInstCvFilter;
  Gdiplus::RectF* R2L_GetArea(DWORD, WORD outIndex) override { return outIndex == 1 && m_count > 0 ? &m_box : nullptr; }
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;

 protected:
  bool Operate(const wb::vision::Api* api, const wb::vision::Image* in, wb::vision::Image* out, DWORD triggerId) override;

 private:
  Gdiplus::RectF m_box;
  int m_count = 0;
  float m_centre[2] = {0, 0};
};

class CInstCvMotionDetect : public CInstCvFilter {
 public:
  using CInstCvFilter::CInstCvFilter;
  ~CInstCvMotionDetect() override;
  bool R2L_GetBoolean(DWORD, WORD outIndex) override { return outIndex == 1 && !m_results[0].empty(); }
  wb::FloatArray* R2L_GetFloatArray(DWORD, WORD outIndex) override;

 protected:
  bool Operate(const wb::vision::Api* api, const wb::vision::Image* in, wb::vision::Image* out, DWORD triggerId) override;

 private:
  const wb::vision::Api* m_api = nullptr;
  wb::vision::Motion* m_motion = nullptr;
  wb::FloatArray m_results[5];
};

class CInstCvObjectTracker : public CInstCv {
 public:
  using CInstCv::CInstCv;
  ~CInstCvObjectTracker() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD, WORD outIndex) override { return outIndex == 0 && m_tracker ? &m_area : nullptr; }
  float R2L_GetFloat(DWORD, WORD outIndex) override { return outIndex == 1 && m_tracker ? m_angle : 0.0f; }
  bool R2L_GetBoolean(DWORD, WORD outIndex) override { return outIndex == 2 && m_tracker; }

 private:
  void Stop();
  const wb::vision::Api* m_api = nullptr;
  wb::vision::Tracker* m_tracker = nullptr;
  Gdiplus::RectF m_area;
  float m_angle = 0;
};

class CInstCvFeatureDetect : public CInstCv {
 public:
  using CInstCv::CInstCv;
  ~CInstCvFeatureDetect() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD, WORD outIndex) override { return outIndex == 0 && m_count > 0 ? &m_area : nullptr; }
  int R2L_GetInt(DWORD, WORD outIndex) override { return outIndex == 1 ? m_count : 0; }

 private:
  void LoadCascade(const wb::vision::Api* api, DWORD triggerId);
  const wb::vision::Api* m_api = nullptr;
  wb::vision::Cascade* m_cascade = nullptr;
  Gdiplus::RectF m_area;
  int m_count = 0;
};

class CInstCvVideoDelay : public CInstCv {
 public:
  using CInstCv::CInstCv;
  ~CInstCvVideoDelay() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override;
  wb::vision::Image* VisionImage(WORD index) override;

 private:
  const wb::vision::Api* m_api = nullptr;
  std::deque<wb::vision::Image*> m_frames;
  CvOutputImage m_out;
};

class CInstCvVideoSave : public CInstCv {
 public:
  using CInstCv::CInstCv;
  ~CInstCvVideoSave() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD, WORD) override { return m_writer != nullptr; }
  bool IsInputLinked(int) override { return false; }

 private:
  void Release();
  void Write(const wb::vision::Api* api, DWORD triggerId);
  const wb::vision::Api* m_api = nullptr;
  wb::vision::Writer* m_writer = nullptr;
  int m_size[2] = {640, 480};
};

class CInstCvVideoCapture : public CInstCv {
 public:
  using CInstCv::CInstCv;
  ~CInstCvVideoCapture() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override;
  wb::vision::Image* VisionImage(WORD index) override;
  bool IsInputLinked(int) override { return false; }

 private:
  void Close();
  const wb::vision::Api* m_api = nullptr;
  wb::vision::Capture* m_capture = nullptr;
  CvOutputImage m_out;
};
