// The interface between the vision components and their companion library (libwbvision.so in
// the bundle, components/devices/vision/companion), which alone links OpenCV: the components see
// images and the other OpenCV objects only as opaque pointers and call the library through this
// table. Every operation catches OpenCV's exceptions and reports failure instead (false, -1 or
// null), leaving its output image empty.
#pragma once

namespace wb::vision {

struct Image;    // a cv::Mat
struct Motion;   // the motion history and its ring of frames
struct Tracker;  // a CamShift tracker: hue histogram and track window
struct Cascade;  // a cv::CascadeClassifier
struct Writer;   // a cv::VideoWriter
struct Capture;  // a cv::VideoCapture

struct Region {
  float centreX, centreY, width, height, angle;
};

constexpr int kApiVersion = 1;

struct Api {
  int version;
  Image* (*NewImage)();
  void (*DeleteImage)(Image* image);
  int (*Width)(const Image* image);
  int (*Height)(const Image* image);
  int (*Channels)(const Image* image);
  bool (*Empty)(const Image* image);
  // `to` becomes a second header of `from`'s pixels, or a deep copy of them.
  void (*Share)(const Image* from, Image* to);
  void (*Copy)(const Image* from, Image* to);
  // An 8-bit 3-channel image from 32-bit BGRA rows (the alpha dropped).
  bool (*FromBgra)(Image* out, const unsigned char* bgra, int width, int height, int stride);
  // The image as 32-bit BGRA rows (width x height of the image), grey for one channel; images of
  // other depths are converted from a copy (the image itself stays as it is). False for a channel
  // count other than 1, 3 or 4.
  bool (*ToBgra)(const Image* image, unsigned char* bgra, int stride);

  bool (*GaussianBlur)(const Image* in, Image* out, int kernelWidth, int kernelHeight, double sigmaX, double sigmaY);
  bool (*EdgeDetect)(const Image* in, Image* out, double threshold1, double threshold2, int aperture);
  // The mask of the blobs of at least `minArea` in the HSV range; the largest blob's box and
  // centre (kept as they were while no blob is found).
  bool (*ColorDetect)(const Image* in, Image* out, const int lower[3], const int upper[3], double minArea,
                      int* count, float box[4], float centre[2]);

  Motion* (*NewMotion)();
  void (*DeleteMotion)(Motion* motion);
  // The regions found (at most `capacity`), or -1 on failure.
  int (*DetectMotion)(Motion* motion, const Image* in, Image* out, int threshold, double duration, double minDelta,
                      double maxDelta, double timestamp, Region* regions, int capacity);

  Tracker* (*NewTracker)(const Image* in, const float area[4], int minSaturation, int minValue);
  void (*DeleteTracker)(Tracker* tracker);
  bool (*Track)(Tracker* tracker, const Image* in, float area[4], float* angle);

  // From a file (`isPath`) or from the text of a cascade document; null when it cannot be read.
  Cascade* (*LoadCascade)(const char* pathOrText, bool isPath);
  void (*DeleteCascade)(Cascade* cascade);
  // The objects found (the first one's box in `first`), or -1 on failure.
  int (*Detect)(Cascade* cascade, const Image* in, int minSize, int flags, float first[4]);

  Writer* (*OpenWriter)(const char* path, const char* fourcc, double fps, int width, int height);
  void (*DeleteWriter)(Writer* writer);
  // Writes the frame, scaled to the writer's size first when it differs.
  bool (*WriteFrame)(Writer* writer, const Image* frame, int width, int height);

  Capture* (*OpenCapture)(int index);
  void (*DeleteCapture)(Capture* capture);
  bool (*ReadFrame)(Capture* capture, Image* out, bool mirror);
};

}  // namespace wb::vision

// The companion library's one entry point.
extern "C" const wb::vision::Api* WbVisionApi();
