// The vision components' companion library: every OpenCV call of the system, behind the table of
// components/devices/vision/VisionApi.h. Loaded on demand after the OpenCV libraries.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/optflow/motempl.hpp>
#include <opencv2/video/tracking.hpp>
#include <opencv2/videoio.hpp>

#include "components/devices/vision/VisionApi.h"

namespace wb::vision {

// The pixels of a cv::Mat are reference-counted, so deleting one Image leaves them intact for
// another that shares them.
struct Image {
  cv::Mat mat;
};

// The ring holds grey frames, and last is the slot the next frame goes into. history holds per
// pixel the time of its last motion, and zero is the blank plane that fills the green and red
// channels of the output.
struct Motion {
  static constexpr int kRing = 4;
  cv::Mat history, zero;
  cv::Mat ring[kRing];
  int last = 0;
};

// The histogram is taken once from the selection, while the window is moved by every tracking step
// and is where the next one starts searching.
struct Tracker {
  cv::Mat histogram;
  cv::Rect window;
};

struct Cascade {
  cv::CascadeClassifier classifier;
};

struct Writer {
  cv::VideoWriter writer;
};

struct Capture {
  cv::VideoCapture capture;
};

namespace {

// Runs the OpenCV work and turns its exceptions into false, so that they do not cross the table
// into the calling module. Pass null for `out` when the operation has no output image to empty.
template <class F>
bool Guard(Image* out, F&& f) {
  try {
    f();
    return true;
  } catch (const cv::Exception&) {
  } catch (const std::exception&) {
  }
  if (out) out->mat.release();
  return false;
}

Image* NewImage() { return new Image; }
void DeleteImage(Image* image) { delete image; }
int Width(const Image* image) { return image ? image->mat.cols : 0; }
int Height(const Image* image) { return image ? image->mat.rows : 0; }
int Channels(const Image* image) { return image ? image->mat.channels() : 0; }
bool Empty(const Image* image) { return !image || image->mat.empty(); }
void Share(const Image* from, Image* to) { to->mat = from->mat; }
void Copy(const Image* from, Image* to) { from->mat.copyTo(to->mat); }

bool FromBgra(Image* out, const unsigned char* bgra, int width, int height, int stride) {
  return Guard(out, [&] {
    // Wraps the caller's rows without copying them; the cast is needed because cv::Mat takes a
    // non-const pointer, and the pixels are only read.
    const cv::Mat view(height, width, CV_8UC4, const_cast<unsigned char*>(bgra), static_cast<size_t>(stride));
    cv::cvtColor(view, out->mat, cv::COLOR_BGRA2BGR);
  });
}

bool ToBgra(const Image* image, unsigned char* bgra, int stride) {
  const cv::Mat& m = image->mat;
  const int channels = m.channels();
  if (m.empty() || (channels != 1 && channels != 3 && channels != 4)) return false;
  return Guard(nullptr, [&] {
    // Only a second header so far; convertTo below gives it pixels of its own, which keeps the
    // source unchanged.
    cv::Mat bytes = m;
    if (m.depth() != CV_8U && m.depth() != CV_8S) {
      // Unsigned 16-bit values are divided by 256. Signed ones are shifted as well: -32768 / 256 +
      // 128 = 0, and 32767 comes to just under 256 and saturates at 255. Floating-point pixels are
      // taken as 0 to 1 and multiplied by 255.
      double scale = 1.0 / 256, offset = 0;
      if (m.depth() == CV_16S) offset = 128;
      else if (m.depth() == CV_32F || m.depth() == CV_64F || m.depth() == CV_16F) scale = 255;
      m.convertTo(bytes, CV_MAKETYPE(CV_8U, channels), scale, offset);  // into a copy
    }
    // Lies directly over the caller's buffer. Its size and type already match the result, so
    // OpenCV writes in place and does not allocate; the buffer must hold `stride` bytes for each
    // row.
    cv::Mat target(m.rows, m.cols, CV_8UC4, bgra, static_cast<size_t>(stride));
    // Indexed by the channel count; 0 and 2 were refused above and 4 is copied without a
    // conversion.
    const int codes[] = {0, cv::COLOR_GRAY2BGRA, 0, cv::COLOR_BGR2BGRA, -1};
    if (channels == 4) bytes.copyTo(target);
    else cv::cvtColor(bytes, target, codes[channels]);
  });
}

bool GaussianBlur(const Image* in, Image* out, int kw, int kh, double sx, double sy) {
  return Guard(out, [&] { cv::GaussianBlur(in->mat, out->mat, cv::Size(kw, kh), sx, sy, cv::BORDER_REFLECT_101); });
}

bool EdgeDetect(const Image* in, Image* out, double t1, double t2, int aperture) {
  return Guard(out, [&] {
    cv::Mat grey;
    // The colour conversion refuses one-channel input, so a grey image is used as it is.
    if (in->mat.channels() == 1) grey = in->mat;
    else cv::cvtColor(in->mat, grey, cv::COLOR_BGR2GRAY);
    cv::Canny(grey, out->mat, t1, t2, aperture, false);
  });
}

bool ColorDetect(const Image* in, Image* out, const int lower[3], const int upper[3], double minArea, int* count,
                 float box[4], float centre[2]) {
  *count = 0;
  return Guard(out, [&] {
    cv::Mat hsv, mask;
    cv::cvtColor(in->mat, hsv, cv::COLOR_BGR2HSV);
    // Both bounds are inclusive. For 8-bit images OpenCV halves the hue to fit a byte, so green at
    // 120 degrees is 60 here.
    cv::inRange(hsv, cv::Scalar(lower[0], lower[1], lower[2]), cv::Scalar(upper[0], upper[1], upper[2]), mask);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    // The tree mode returns the edges of holes as well, so a ring gives two contours, each counted
    // when it is large enough.
    cv::findContours(mask, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
    out->mat.create(in->mat.size(), in->mat.type());
    // create keeps an existing buffer of the same size and type, so the former mask has to be
    // wiped.
    out->mat.setTo(cv::Scalar::all(0));
    int largest = -1;
    // Starts below zero so that a contour of area 0 can still become the largest when minArea
    // allows it.
    double largestArea = -1;
    for (int i = 0; i < static_cast<int>(contours.size()); ++i) {
      const double area = cv::contourArea(contours[static_cast<size_t>(i)]);
      if (area < minArea) continue;
      ++*count;
      cv::drawContours(out->mat, contours, i, cv::Scalar(255, 255, 255), -1, 8, hierarchy, 0);
      if (area > largestArea) {
        largestArea = area;
        largest = i;
      }
    }
    if (*count > 0 && largest >= 0) {
      const cv::Rect r = cv::boundingRect(contours[static_cast<size_t>(largest)]);
      box[0] = static_cast<float>(r.x), box[1] = static_cast<float>(r.y);
      box[2] = static_cast<float>(r.width), box[3] = static_cast<float>(r.height);
      const cv::Moments mo = cv::moments(contours[static_cast<size_t>(largest)]);
      centre[0] = static_cast<float>(mo.m10 / mo.m00);
      centre[1] = static_cast<float>(mo.m01 / mo.m00);
    }
  });
}

Motion* NewMotion() { return new Motion; }
void DeleteMotion(Motion* motion) { delete motion; }

int DetectMotion(Motion* s, const Image* in, Image* out, int threshold, double duration, double minDelta,
                 double maxDelta, double timestamp, Region* regions, int capacity) {
  int found = 0;
  const bool ok = Guard(out, [&] {
    const cv::Size size = in->mat.size();
    // The first frame or a new size starts over. The next three frames are then compared with
    // black ones, until the ring has filled.
    if (s->history.size() != size) {
      s->history = cv::Mat::zeros(size, CV_32FC1);
      s->zero = cv::Mat::zeros(size, CV_8UC1);
      for (cv::Mat& m : s->ring) m = cv::Mat::zeros(size, CV_8UC1);
    }
    cv::cvtColor(in->mat, s->ring[s->last], cv::COLOR_BGR2GRAY);
    const int previous = s->last;
    // After the step `last` points at the oldest frame: the fifth frame goes into slot 0, and slot
    // 1 still holds the second, three frames older.
    s->last = (s->last + 1) % Motion::kRing;
    // Shares the oldest slot's pixels, so the difference overwrites that frame in place; it is no
    // longer needed, as the next frame goes into this slot.
    cv::Mat silhouette = s->ring[s->last];
    cv::absdiff(s->ring[previous], s->ring[s->last], silhouette);
    // Moving pixels become 1, not 255, so that the L1 norm further down is simply their number.
    cv::threshold(silhouette, silhouette, threshold, 1, cv::THRESH_BINARY);
    cv::motempl::updateMotionHistory(silhouette, s->history, timestamp, duration);
    cv::Mat mask, orientation, segments;
    // Turns age into brightness: with a duration of 1 and a time stamp of 10, motion at 10 gives
    // 255, at 9.5 about 128, and at 9 or earlier 0.
    s->history.convertTo(mask, CV_8U, 255.0 / duration, (duration - timestamp) * 255.0 / duration);
    const cv::Mat planes[] = {mask, s->zero, s->zero};
    // Has to come before calcMotionGradient, which overwrites mask with its own result.
    cv::merge(planes, 3, out->mat);
    cv::motempl::calcMotionGradient(s->history, mask, orientation, maxDelta, minDelta, 3);
    std::vector<cv::Rect> rects;
    cv::motempl::segmentMotion(s->history, segments, rects, timestamp, maxDelta);
    for (const cv::Rect& r : rects) {
      // Drops small regions: 60 x 39 adds up to 99 and is skipped, 60 x 40 is kept.
      if (r.width + r.height < 100) continue;
      const double angle = cv::motempl::calcGlobalOrientation(orientation(r), mask(r), s->history(r), timestamp, duration);
      const double count = cv::norm(silhouette(r), cv::NORM_L1);
      // A box of 100 x 100 needs at least 500 moving pixels.
      if (count < r.width * r.height * 0.05) continue;
      if (found < capacity)
        regions[found] = {static_cast<float>(r.x + r.width / 2), static_cast<float>(r.y + r.height / 2),
                          static_cast<float>(r.width), static_cast<float>(r.height), static_cast<float>(360.0 - angle)};
      // Counts on past the capacity without writing; the return value is limited to what was
      // stored.
      ++found;
    }
  });
  return ok ? std::min(found, capacity) : -1;
}

Tracker* NewTracker(const Image* in, const float area[4], int smin, int vmin) {
  auto* t = new Tracker;
  const bool ok = Guard(nullptr, [&] {
    t->window = cv::Rect(static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                         static_cast<int>(area[3]));
    cv::Mat hsv, mask;
    // A selection reaching outside the image makes OpenCV throw here, and the caller gets null.
    cv::cvtColor(in->mat(t->window), hsv, cv::COLOR_BGR2HSV);
    // Pale and dark pixels are masked out, as their hue says little about the object's colour.
    cv::inRange(hsv, cv::Scalar(0, smin, vmin), cv::Scalar(180, 255, 255), mask);
    const int channels[] = {0}, bins[] = {180};
    const float range[] = {0, 180};
    const float* ranges[] = {range};
    cv::calcHist(&hsv, 1, channels, mask, t->histogram, 1, bins, ranges, true, false);
    // Stretched to 0 to 255, so the most frequent hue gives the brightest pixels in the back
    // projection.
    cv::normalize(t->histogram, t->histogram, 0, 255, cv::NORM_MINMAX);
  });
  if (ok) return t;
  delete t;
  return nullptr;
}

void DeleteTracker(Tracker* tracker) { delete tracker; }

bool Track(Tracker* t, const Image* in, float area[4], float* angle) {
  return Guard(nullptr, [&] {
    cv::Mat hsv, back;
    cv::cvtColor(in->mat, hsv, cv::COLOR_BGR2HSV);
    const int channels[] = {0};
    const float range[] = {0, 180};
    const float* ranges[] = {range};
    // Each pixel is replaced by the histogram value of its hue, a map of how well it fits the
    // object.
    cv::calcBackProject(&hsv, 1, channels, t->histogram, back, ranges, 1.0);
    // CamShift also moves t->window in place, and the search ends after 10 rounds or once the
    // shift falls below 1 pixel. The area returned is the upright rectangle around the rotated
    // box, not the window itself.
    const cv::RotatedRect box =
        cv::CamShift(back, t->window, cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 1.0));
    *angle = box.angle;
    const cv::Rect r = box.boundingRect();
    area[0] = static_cast<float>(r.x), area[1] = static_cast<float>(r.y);
    area[2] = static_cast<float>(r.width), area[3] = static_cast<float>(r.height);
  });
}

Cascade* LoadCascade(const char* text, bool isPath) {
  auto* c = new Cascade;
  bool ok = false;
  // The result of Guard can be ignored: an exception leaves ok false, and the object is deleted
  // below.
  Guard(nullptr, [&] {
    if (isPath) {
      ok = c->classifier.load(text);
    } else {
      cv::FileStorage storage(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
      ok = c->classifier.read(storage.getFirstTopLevelNode());
    }
  });
  if (ok && !c->classifier.empty()) return c;
  delete c;
  return nullptr;
}

void DeleteCascade(Cascade* cascade) { delete cascade; }

int Detect(Cascade* c, const Image* in, int minSize, int flags, float first[4]) {
  int found = -1;
  Guard(nullptr, [&] {
    std::vector<cv::Rect> objects;
    // The image is searched at scales growing by 1.1, and a hit needs 3 neighbouring detections.
    // minSize bounds the square's side from below; the empty size sets no upper limit.
    c->classifier.detectMultiScale(in->mat, objects, 1.1, 3, flags, cv::Size(minSize, minSize), cv::Size());
    found = static_cast<int>(objects.size());
    if (found > 0) {
      first[0] = static_cast<float>(objects[0].x), first[1] = static_cast<float>(objects[0].y);
      first[2] = static_cast<float>(objects[0].width), first[3] = static_cast<float>(objects[0].height);
    }
  });
  return found;
}

Writer* OpenWriter(const char* path, const char* fourcc, double fps, int width, int height) {
  auto* w = new Writer;
  bool ok = false;
  Guard(nullptr, [&] {
    // fourcc must have at least four characters. The last argument announces colour frames.
    ok = w->writer.open(path, cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]), fps,
                        cv::Size(width, height), true);
  });
  if (ok && w->writer.isOpened()) return w;
  delete w;
  return nullptr;
}

// The destructor of cv::VideoWriter closes the file, so a recording is complete only after this
// call.
void DeleteWriter(Writer* writer) { delete writer; }

bool WriteFrame(Writer* w, const Image* frame, int width, int height) {
  return Guard(nullptr, [&] {
    // The size is fixed when the file is opened, so another frame is stretched to it without
    // keeping its proportions.
    if (frame->mat.cols != width || frame->mat.rows != height) {
      cv::Mat scaled;
      cv::resize(frame->mat, scaled, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
      w->writer.write(scaled);
    } else {
      w->writer.write(frame->mat);
    }
  });
}

Capture* OpenCapture(int index) {
  auto* c = new Capture;
  bool ok = false;
  Guard(nullptr, [&] {
    if (!c->capture.open(index, cv::CAP_V4L2)) return;
    c->capture.set(cv::CAP_PROP_CONVERT_RGB, 1.0);
    cv::Mat frame;
    // A camera may open and still deliver nothing, so a frame is read as a test. If that fails,
    // 640 x 480 is requested and one more read decides whether the capture is kept.
    if (!c->capture.read(frame) || frame.empty()) {
      c->capture.set(cv::CAP_PROP_FRAME_WIDTH, 640);
      c->capture.set(cv::CAP_PROP_FRAME_HEIGHT, 480);
      c->capture.read(frame);
    }
    ok = frame.cols > 0 && frame.rows > 0;
  });
  if (ok) return c;
  delete c;
  return nullptr;
}

void DeleteCapture(Capture* capture) { delete capture; }

bool ReadFrame(Capture* c, Image* out, bool mirror) {
  return Guard(out, [&] {
    c->capture.read(out->mat);
    // The flip swaps left and right; it is skipped without a frame because OpenCV refuses an empty
    // image.
    if (mirror && !out->mat.empty()) cv::flip(out->mat, out->mat, 1);
  });
}

// The entries are matched by position, so their order must follow the members of Api. A change to
// that struct needs a new kApiVersion, which GetApi compares before using the table.
constexpr Api kApi = {kApiVersion, NewImage,   DeleteImage, Width,        Height,      Channels,   Empty,
                      Share,       Copy,       FromBgra,    ToBgra,       GaussianBlur, EdgeDetect, ColorDetect,
                      NewMotion,   DeleteMotion, DetectMotion, NewTracker, DeleteTracker, Track,    LoadCascade,
                      DeleteCascade, Detect,   OpenWriter,  DeleteWriter, WriteFrame,  OpenCapture, DeleteCapture,
                      ReadFrame};

}  // namespace
}  // namespace wb::vision

// C linkage keeps the name unmangled for the lookup by "WbVisionApi". The table is static, so the
// pointer holds as long as the library is loaded.
extern "C" __attribute__((visibility("default"))) const wb::vision::Api* WbVisionApi() { return &wb::vision::kApi; }
