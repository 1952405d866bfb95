/*
 * Turns triggers into OpenCV work done through the companion's function table. A step starts with
 * the gate, wraps the linked picture in a CvInputImage, has the table compute a result, keeps it
 * in members and then triggers the outputs, so whatever is linked there pulls the fresh result
 * back through the R2L getters or VisionImage. The filters share one such path and differ in
 * Operate; the tracker, cascade, delay, writer and camera components choose an action by the input
 * that was triggered. Objects created by the companion are held as raw pointers and must be
 * deleted through the table, which is therefore kept in m_api beside them.
 */
#include "components/devices/vision/InstCvKinds.h"

#include <algorithm>
#include <chrono>

#include "model/Connector.h"
#include "util/StringUtils.h"

// --- the filters ---

void CInstCvFilter::Process(const wb::vision::Api* api, DWORD triggerId) {
  // Set before the input is pulled, so a pull that leads back here finds the flag and does not
  // process again. It also stays set when no image came: later pulls then answer with the empty
  // output until a trigger arrives.
  m_processed = true;
  CvInputImage in(this, 0, triggerId, api);
  if (!in.Get()) {
    m_out.Clear();
    return;
  }
  // GetImage also marks the kept bitmap stale, so the next R2L_GetBitmap converts the new pixels.
  if (!Operate(api, in.Get(), m_out.GetImage(api, true), triggerId)) m_out.Clear();
}

// A trigger on whichever input processes again, even if a pull already did; the outputs fire only
// afterwards.
void CInstCvFilter::L2R_TriggerId(DWORD triggerId, WORD) {
  const wb::vision::Api* api = Gate();
  if (!api) return;
  Process(api, triggerId);
  for (int i = 0; i < GetOutputCount(); ++i) GetOutput(i)->SendTrigger(triggerId);
}

CSharedBitmap* CInstCvFilter::R2L_GetBitmap(DWORD triggerId, WORD outIndex) {
  const wb::vision::Api* api = Gate();
  if (!api || outIndex != 0) return nullptr;
  if (!m_processed) Process(api, triggerId);
  return m_out.GetBitmap(api);
}

wb::vision::Image* CInstCvFilter::VisionImage(WORD index) {
  const wb::vision::Api* api = Gate();
  if (!api || index != 0) return nullptr;
  // This pull carries no trigger id, so a new one is made for reading the inputs.
  if (!m_processed) Process(api, NewTriggerId());
  return m_out.Current();
}

bool CInstCvGaussianBlur::Operate(const wb::vision::Api* api, const wb::vision::Image* in, wb::vision::Image* out,
                                  DWORD id) {
  // OpenCV takes only odd positive kernel sizes here: -3 and 0 give 1, 4 gives 5, and 5 stays 5.
  auto odd = [](int v) { return v < 0 ? 1 : (v % 2 == 0 ? v + 1 : v); };
  return api->GaussianBlur(in, out, odd(InInt(1, id, 0)), odd(InInt(2, id, 0)), std::max(0.0f, InFloat(3, id, 0)),
                           std::max(0.0f, InFloat(4, id, 0)));
}

bool CInstCvEdgeDetect::Operate(const wb::vision::Api* api, const wb::vision::Image* in, wb::vision::Image* out,
                                DWORD id) {
  const int choice = InInt(3, id, 0);
  return api->EdgeDetect(in, out, InFloat(1, id, 0), InFloat(2, id, 0), choice <= 0 ? 3 : choice == 1 ? 5 : 7);
}

bool CInstCvColorDetect::Operate(const wb::vision::Api* api, const wb::vision::Image* in, wb::vision::Image* out,
                                 DWORD id) {
  // Each bound falls back by itself: an array of fewer than three values leaves that bound at its
  // default, and values after the third are ignored.
  int lower[3] = {0, 100, 100}, upper[3] = {0, 100, 100};
  for (int k = 0; k < 2; ++k) {
    CConnectorIn* bound = GetInput(1 + k);
    const wb::IntArray* values = bound ? bound->GetIntArray(id) : nullptr;
    if (values && values->size() >= 3) std::copy_n(values->begin(), 3, k ? upper : lower);
  }
  // The former box goes in because ColorDetect leaves it untouched when it finds no blob; m_count
  // then keeps the stale box from being handed out.
  float box[4] = {m_box.X, m_box.Y, m_box.Width, m_box.Height};
  const bool ok = api->ColorDetect(in, out, lower, upper, InInt(3, id, 0), &m_count, box, m_centre);
  m_box = Gdiplus::RectF(box[0], box[1], box[2], box[3]);
  // A failure can come after some blobs were already counted, so the count is reset here.
  if (!ok) m_count = 0;
  return ok;
}

int CInstCvColorDetect::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex == 2) return m_count;
  // Output 3 reads m_centre[0] and output 4 m_centre[1]; the fraction is cut off, so 12.9 gives
  // 12.
  if ((outIndex == 3 || outIndex == 4) && m_count > 0) return static_cast<int>(m_centre[outIndex - 3]);
  return 0;
}

CInstCvMotionDetect::~CInstCvMotionDetect() {
  if (m_motion) m_api->DeleteMotion(m_motion);
}

wb::FloatArray* CInstCvMotionDetect::R2L_GetFloatArray(DWORD, WORD outIndex) {
  return outIndex >= 2 && outIndex <= 6 ? &m_results[outIndex - 2] : nullptr;
}

bool CInstCvMotionDetect::Operate(const wb::vision::Api* api, const wb::vision::Image* in, wb::vision::Image* out,
                                  DWORD id) {
  // Cleared before the call, so a failed step (found is -1 and the loop does not run) leaves no
  // regions and output 1 answers false.
  for (wb::FloatArray& a : m_results) a.clear();
  // Created at the first frame and kept until destruction, because the history has to span many
  // triggers.
  if (!m_motion) {
    m_api = api;
    m_motion = api->NewMotion();
  }
  // The time stamp: a monotonic clock in seconds.
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  constexpr int kCapacity = 256;
  wb::vision::Region regions[kCapacity];
  const int found = api->DetectMotion(m_motion, in, out, InInt(1, id, 30), InFloat(2, id, 1.0f), InFloat(3, id, 0.05f),
                                      InFloat(4, id, 0.5f), now, regions, kCapacity);
  for (int k = 0; k < found; ++k) {
    const wb::vision::Region& r = regions[k];
    const float values[5] = {r.centreX, r.centreY, r.width, r.height, r.angle};
    // The five arrays grow together: entry n of each one belongs to the same region.
    for (int a = 0; a < 5; ++a) m_results[a].push_back(values[a]);
  }
  return found >= 0;
}

// --- tracker ---

CInstCvObjectTracker::~CInstCvObjectTracker() { Stop(); }

void CInstCvObjectTracker::Stop() {
  if (m_tracker) m_api->DeleteTracker(m_tracker);
  m_tracker = nullptr;
}

void CInstCvObjectTracker::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::vision::Api* api = Gate();
  if (!api) return;
  // Kept for Stop, which the destructor also calls without passing the gate.
  m_api = api;
  if (inIndex == 2) {
    // The former tracker goes first, so a start without a selection or an image ends with tracking
    // off.
    Stop();
    CConnectorIn* selection = GetInput(1);
    const Gdiplus::RectF* area = selection ? selection->GetArea(triggerId) : nullptr;
    if (area) {
      CvInputImage image(this, 0, triggerId, api);
      if (image.Get()) {
        CConnectorIn* s = GetInput(4);
        CConnectorIn* v = GetInput(5);
        // HasLinks separates an unlinked input, which gets the default, from a linked one that
        // really gives 0.
        const int smin = s && s->HasLinks() ? s->GetInt(triggerId) : 60;
        const int vmin = v && v->HasLinks() ? v->GetInt(triggerId) : 32;
        const float window[4] = {area->X, area->Y, area->Width, area->Height};
        // Null when the companion refuses the selection; the getters test m_tracker, so the area
        // and angle set below then stay hidden.
        m_tracker = api->NewTracker(image.Get(), window, smin, vmin);
        m_area = *area;
        m_angle = 0;
      }
    }
  } else if (inIndex == 3) {
    Stop();
  } else if (inIndex == 0) {
    // Without a tracker the image is not even pulled, yet the outputs still fire. A missing image
    // keeps the tracker and its last box.
    if (m_tracker) {
      CvInputImage image(this, 0, triggerId, api);
      float box[4];
      // A failed step (an image OpenCV refuses) leaves the tracker idle.
      if (image.Get() && api->Track(m_tracker, image.Get(), box, &m_angle)) m_area = Gdiplus::RectF(box[0], box[1], box[2], box[3]);
      else if (image.Get()) Stop();
    }
  } else {
    return;
  }
  SendAll(triggerId, {0, 1, 2});
}

// --- feature detect ---

CInstCvFeatureDetect::~CInstCvFeatureDetect() {
  if (m_cascade) m_api->DeleteCascade(m_cascade);
}

void CInstCvFeatureDetect::LoadCascade(const wb::vision::Api* api, DWORD triggerId) {
  if (m_cascade) api->DeleteCascade(m_cascade);
  m_cascade = nullptr;
  m_api = api;
  CConnectorIn* in = GetInput(1);
  const CString text = in ? in->GetString(triggerId) : CString();
  // Text that is too long for a path or names no file is parsed as the cascade document itself.
  const bool isPath = text.GetLength() < 1024 && wb::FileExistsAt(text);
  m_cascade = api->LoadCascade(text.GetString(), isPath);
}

void CInstCvFeatureDetect::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::vision::Api* api = Gate();
  if (!api) return;
  if (inIndex == 1) {
    LoadCascade(api, triggerId);
    return;
  }
  if (inIndex != 0) return;
  // A failed load leaves m_cascade null, so each further image tries the load again.
  if (!m_cascade) LoadCascade(api, triggerId);
  m_count = 0;
  CvInputImage image(this, 0, triggerId, api);
  if (m_cascade && image.Get()) {
    auto flag = [&](int i) {
      CConnectorIn* in = GetInput(i);
      return in && in->GetBoolean(triggerId);
    };
    CConnectorIn* size = GetInput(2);
    // The booleans are packed into one word: inputs 3 and 5 true with 4 false give 2 | 1 | 8 = 11.
    const int flags = 2 | (flag(3) ? 1 : 0) | (flag(4) ? 4 : 0) | (flag(5) ? 8 : 0);
    float first[4];
    // The companion's -1 for a failure counts as no object.
    m_count = std::max(0, api->Detect(m_cascade, image.Get(), size ? size->GetInt(triggerId) : 0, flags, first));
    if (m_count > 0) m_area = Gdiplus::RectF(first[0], first[1], first[2], first[3]);
  }
  SendAll(triggerId, {0, 1});
}

// --- delay ---

CInstCvVideoDelay::~CInstCvVideoDelay() {
  m_out.Clear();
  // m_api is set before a frame is ever stored, so it is valid whenever this loop has something to
  // delete.
  for (wb::vision::Image* frame : m_frames) m_api->DeleteImage(frame);
}

void CInstCvVideoDelay::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::vision::Api* api = Gate();
  if (!api || inIndex > 1) return;
  m_api = api;
  CConnectorIn* lengthIn = GetInput(1);
  const int length = lengthIn ? lengthIn->GetInt(triggerId) : 0;
  CvInputImage image(this, 0, triggerId, api);
  if (!image.Get()) {
    m_out.Clear();
  } else if (length > 0) {
    // Makes room for the new frame: with length 3 at most two stay, the push makes three, and the
    // front is two frames old. While the line fills, the front remains the first frame; a reduced
    // length drops several at once.
    while (static_cast<int>(m_frames.size()) >= length) {
      api->DeleteImage(m_frames.front());
      m_frames.pop_front();
    }
    wb::vision::Image* copy = api->NewImage();
    // A deep copy, since the source's image is valid only until that component's next step.
    api->Copy(image.Get(), copy);
    m_frames.push_back(copy);
    // Only a header is shared; the pixels are reference-counted and outlive the deletion of this
    // frame at a later trigger.
    api->Share(m_frames.front(), m_out.GetImage(api, true));
  } else {
    api->Share(image.Get(), m_out.GetImage(api, true));
  }
  SendAll(triggerId, {0});
}

CSharedBitmap* CInstCvVideoDelay::R2L_GetBitmap(DWORD, WORD outIndex) {
  const wb::vision::Api* api = Gate();
  return api && outIndex == 0 ? m_out.GetBitmap(api) : nullptr;
}

wb::vision::Image* CInstCvVideoDelay::VisionImage(WORD index) { return Gate() && index == 0 ? m_out.Current() : nullptr; }

// --- video save ---

CInstCvVideoSave::~CInstCvVideoSave() { Release(); }

void CInstCvVideoSave::Release() {
  if (m_writer) m_api->DeleteWriter(m_writer);  // finishes the file
  m_writer = nullptr;
}

void CInstCvVideoSave::Write(const wb::vision::Api* api, DWORD triggerId) {
  CvInputImage frame(this, 0, triggerId, api);
  if (m_writer && frame.Get()) api->WriteFrame(m_writer, frame.Get(), m_size[0], m_size[1]);
}

void CInstCvVideoSave::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (!m_synth) return;
  const wb::vision::Api* api = Gate();
  if (!api) return;
  m_api = api;
  if (inIndex == 0) {
    Write(api, triggerId);
  } else if (inIndex == 4) {
    // The running file is finished before anything else, so an empty path simply ends the
    // recording.
    Release();
    {
      // This pull only fixes the size for the whole file; Write below pulls again to store the
      // first frame.
      CvInputImage frame(this, 0, triggerId, api);
      m_size[0] = frame.Get() ? api->Width(frame.Get()) : 640;
      m_size[1] = frame.Get() ? api->Height(frame.Get()) : 480;
    }
    CString path = GetInput(1)->GetString(triggerId);
    if (!path.IsEmpty()) {
      // The extension is the text from the last "." of the file name (not of a folder's name).
      CString extension;
      const int dot = path.ReverseFind('.');
      // For "/a.b/clip" the dot at 2 lies before the slash at 4, so there is no extension;
      // "clip.MP4" splits into "clip" and ".mp4".
      if (dot >= 0 && dot > path.ReverseFind('/')) {
        extension = path.Mid(dot);
        extension.MakeLower();
        path = path.Left(dot);
      }
      CString codec = !extension.IsEmpty() && extension != ".avi" ? "avc1" : "MJPG";
      if (extension.IsEmpty()) extension = ".avi";
      const CString given = GetInput(2)->GetString(triggerId);
      // OpenWriter reads exactly four characters, so a shorter text is ignored and a longer one
      // cut.
      if (given.GetLength() >= 4) codec = given.Left(4);
      const int fps = GetInput(3)->GetInt(triggerId);
      m_writer = api->OpenWriter((path + extension).GetString(), codec.GetString(), fps < 1 ? 30 : fps, m_size[0], m_size[1]);
      Write(api, triggerId);
    }
    SendAll(triggerId, {0});
  } else if (inIndex == 5) {
    Release();
    SendAll(triggerId, {0});
  }
}

// --- capture ---

CInstCvVideoCapture::~CInstCvVideoCapture() { Close(); }

void CInstCvVideoCapture::Close() {
  // Emptied too, so a closed camera shows no last picture.
  m_out.Clear();
  if (m_capture) m_api->DeleteCapture(m_capture);
  m_capture = nullptr;
}

void CInstCvVideoCapture::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::vision::Api* api = Gate();
  if (!api) return;
  m_api = api;
  // Ignored while a camera is open: another index takes effect only after input 2 has closed it.
  // After a failed opening m_capture is null and the next trigger tries again.
  if (inIndex == 1 && !m_capture) {
    CConnectorIn* index = GetInput(0);
    m_capture = api->OpenCapture(index ? index->GetInt(triggerId) : 0);
  } else if (inIndex == 2) {
    Close();
  } else if (inIndex == 3) {
    if (m_capture) {
      CConnectorIn* mirror = GetInput(4);
      if (!api->ReadFrame(m_capture, m_out.GetImage(api, true), mirror && mirror->GetBoolean(triggerId))) m_out.Clear();
    }
    SendAll(triggerId, {0});
  }
}

// A pull never grabs a frame; it returns the one from the last trigger on input 3.
CSharedBitmap* CInstCvVideoCapture::R2L_GetBitmap(DWORD, WORD outIndex) {
  const wb::vision::Api* api = Gate();
  return api && outIndex == 0 ? m_out.GetBitmap(api) : nullptr;
}

wb::vision::Image* CInstCvVideoCapture::VisionImage(WORD index) { return Gate() && index == 0 ? m_out.Current() : nullptr; }
