// The script classes PlaybackInfo and Frame.
#include "ruby/RubyPlaybackClasses.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/HostTransport.h"
#include "platform/CString.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

// Backs two kinds of script objects with C++ records: a snapshot of the host's transport values
// and a resizable block of float samples. Each record is created together with its Ruby object and
// released through that object's type descriptor. A snapshot is filled on allocation and
// afterwards changes only when the script calls update. A frame keeps count and block in step,
// whether SetRubyFrame or resize replaces the block. Both class variables stay nil until the
// Define functions have run, and the New functions answer nil until then.
VALUE g_playbackInfoClass = Qnil;
VALUE g_frameClass = Qnil;

// --- PlaybackInfo ----------------------------------------------------------------------------

struct PlaybackRecord {
  double tempo = 120.0;
  double ppqPos = 0.0;
  double barStartPos = 0.0;
  double signatureNum = 4.0;
  double signatureDen = 4.0;
  bool isOffline = false;
  bool isPlaying = false;
};

const rb_data_type_t kPlaybackType = RubyDataType("PlaybackInfo", RubyDeleteData<PlaybackRecord>);

PlaybackRecord& PlaybackOf(VALUE self) { return RubyDataOf<PlaybackRecord>(self, kPlaybackType); }

// A field that differs (or is not a number on either side) takes the value: a change.
bool Take(double& field, double value) {
  // A value that is not a number is unequal even to itself, so while the host reports one, every
  // update counts as a change.
  if (field == value) return false;
  field = value;
  return true;
}

bool TakeFlag(bool& field, double value) {
  const bool set = std::isnan(value) || value != 0.0;
  if (field == set) return false;
  field = set;
  return true;
}

bool Update(PlaybackRecord& r) {
  bool changed = Take(r.tempo, GetHostValue(HOST_TEMPO));
  // Take stands to the left of || on purpose: it has to run even when an earlier field has already
  // changed. With the operands swapped, the first change would cut off the rest and leave the
  // later fields stale.
  changed = Take(r.ppqPos, GetHostValue(HOST_POSITION)) || changed;
  changed = Take(r.barStartPos, GetHostValue(HOST_BAR_START)) || changed;
  changed = Take(r.signatureNum, GetHostValue(HOST_TIME_SIG_NUMERATOR)) || changed;
  changed = Take(r.signatureDen, GetHostValue(HOST_TIME_SIG_DENOMINATOR)) || changed;
  changed = TakeFlag(r.isOffline, IsHostFlagSet(HOST_OFFLINE) ? 1.0 : 0.0) || changed;
  changed = TakeFlag(r.isPlaying, IsHostFlagSet(HOST_PLAYING) ? 1.0 : 0.0) || changed;
  return changed;
}

// Filling the record here means that a script's PlaybackInfo.new and NewPlaybackInfo both start
// with current values, with no initialize method.
VALUE PlaybackAllocate(VALUE klass) {
  auto* record = new PlaybackRecord;
  VALUE object = TypedData_Wrap_Struct(klass, &kPlaybackType, record);
  Update(*record);
  return object;
}

VALUE PlaybackTempo(VALUE self) { return rb_float_new(PlaybackOf(self).tempo); }
VALUE PlaybackPpqPos(VALUE self) { return rb_float_new(PlaybackOf(self).ppqPos); }
VALUE PlaybackBarStartPos(VALUE self) { return rb_float_new(PlaybackOf(self).barStartPos); }
VALUE PlaybackSignatureNum(VALUE self) { return rb_float_new(PlaybackOf(self).signatureNum); }
VALUE PlaybackSignatureDen(VALUE self) { return rb_float_new(PlaybackOf(self).signatureDen); }
VALUE PlaybackIsOffline(VALUE self) { return PlaybackOf(self).isOffline ? Qtrue : Qfalse; }
VALUE PlaybackIsPlaying(VALUE self) { return PlaybackOf(self).isPlaying ? Qtrue : Qfalse; }
// True when at least one field changed, so a script can skip its work otherwise.
VALUE PlaybackUpdate(VALUE self) { return Update(PlaybackOf(self)) ? Qtrue : Qfalse; }

// --- Frame -----------------------------------------------------------------------------------

void FreeFrame(void* data) {
  auto* frame = static_cast<RubyFrame*>(data);
  if (!frame) return;
  // RubyFrame has no destructor, so the block must be released before the record; deleting the
  // record alone would leak the samples.
  delete[] frame->samples;
  delete frame;
}

size_t FrameSize(const void* data) {
  const auto* frame = static_cast<const RubyFrame*>(data);
  // The record plus four bytes per sample: 1000 samples add 4000 bytes.
  return sizeof(RubyFrame) + (frame ? static_cast<size_t>(std::max(0, frame->count)) * sizeof(float) : 0);
}

const rb_data_type_t kFrameType = RubyDataType("Frame", FreeFrame, nullptr, FrameSize);

RubyFrame& FrameOf(VALUE self) { return RubyDataOf<RubyFrame>(self, kFrameType); }

// The record starts with count 0 and no block, a valid empty frame, so the other methods work even
// before initialize has run.
VALUE FrameAllocate(VALUE klass) { return TypedData_Wrap_Struct(klass, &kFrameType, new RubyFrame); }

VALUE FrameInitialize(VALUE self, VALUE source) {
  RubyFrame& frame = FrameOf(self);
  // An integer gives that many zeros, an array gives its converted elements, and anything else
  // gives an empty frame. A Float is no fixnum and so lands in the last case, whereas resize
  // converts it.
  if (FIXNUM_P(source)) {
    const long n = FIX2LONG(source);
    if (n < 0) return self;
    // The limit is 2147483647 / 4 = 536870911 samples, which keeps both the int count and the size
    // in bytes within 32-bit range.
    if (n > INT32_MAX / static_cast<long>(sizeof(float))) rb_raise(rb_eArgError, "frame too large");
    SetRubyFrame(frame, static_cast<int>(n), nullptr);
  } else if (RB_TYPE_P(source, T_ARRAY)) {
    const long n = RARRAY_LEN(source);
    std::vector<float> samples(static_cast<size_t>(n));
    // All elements are converted into a separate vector first; the frame is replaced only when the
    // whole array has been read.
    for (long i = 0; i < n; ++i) samples[static_cast<size_t>(i)] = RubyValueToFloat(rb_ary_entry(source, i));
    SetRubyFrame(frame, static_cast<int>(n), samples.data());
  } else {
    SetRubyFrame(frame, 0, nullptr);
  }
  return self;
}

// Ruby calls this on a newly allocated object for dup and clone. Without it the copy would stay
// empty; with it the copy has its own block, so writing to one frame leaves the other alone.
VALUE FrameInitializeCopy(VALUE self, VALUE other) {
  if (self == other) return self;
  const RubyFrame& source = FrameOf(other);
  SetRubyFrame(FrameOf(self), source.count, source.samples);
  return self;
}

VALUE FrameSizeMethod(VALUE self) { return INT2NUM(FrameOf(self).count); }

VALUE FrameAt(VALUE self, VALUE index) {
  const RubyFrame& frame = FrameOf(self);
  // rb_Integer accepts more than integers: 2.7 becomes 2 and "3" becomes 3, while nil raises.
  // Negative indexes do not count from the end as in a Ruby array; they answer nil.
  const long i = NUM2LONG(rb_Integer(index));
  if (i < 0 || i >= frame.count) return Qnil;
  return rb_float_new(frame.samples[i]);
}

VALUE FrameSetAt(VALUE self, VALUE index, VALUE value) {
  RubyFrame& frame = FrameOf(self);
  const long i = NUM2LONG(rb_Integer(index));
  // A write outside the frame is ignored and does not grow it, unlike a Ruby array; resize is the
  // way to get more samples.
  if (i >= 0 && i < frame.count) frame.samples[i] = RubyValueToFloat(value);
  return Qnil;
}

VALUE FrameToArray(VALUE self) {
  const RubyFrame& frame = FrameOf(self);
  VALUE out = rb_ary_new_capa(frame.count);
  for (int i = 0; i < frame.count; ++i) rb_ary_push(out, rb_float_new(frame.samples[i]));
  return out;
}

// A negative size makes an empty frame (a count is never negative).
VALUE FrameResize(VALUE self, VALUE size) {
  RubyFrame& frame = FrameOf(self);
  long n = FIXNUM_P(size) ? FIX2LONG(size) : NUM2LONG(rb_Integer(size));
  if (n < 0) n = 0;
  if (n > INT32_MAX / static_cast<long>(sizeof(float))) rb_raise(rb_eArgError, "frame too large");
  // An unchanged size keeps the same block and its contents.
  if (n == frame.count) return self;
  // The trailing () zeroes the new block, so a grown frame ends in zeros: 1, 2 resized to four
  // samples gives 1, 2, 0, 0, and resized to one gives 1.
  float* samples = n > 0 ? new float[static_cast<size_t>(n)]() : nullptr;
  // Only the part both sizes share is copied, and this must happen before the old block is freed
  // below.
  std::copy(frame.samples, frame.samples + std::min<long>(frame.count, n), samples);
  delete[] frame.samples;
  frame.samples = samples;
  frame.count = static_cast<int>(n);
  return self;
}

VALUE FrameFillSine(VALUE self) {
  RubyFrame& frame = FrameOf(self);
  if (frame.count <= 0) return self;
  // One full turn is spread over the frame, without repeating the starting point at the end. Four
  // samples step by a quarter turn and give about 0, 1, 0, -1, so the frame can be played in a
  // loop.
  const float step = 6.2831855f / static_cast<float>(frame.count);
  float x = 0.0f;
  for (int i = 0; i < frame.count; ++i) {
    frame.samples[i] = std::sin(x);
    x += step;
  }
  return self;
}

VALUE FrameDump(VALUE self, VALUE) {
  const RubyFrame& frame = FrameOf(self);
  // Two samples 0.5 and -1 give "2:0.500000:-1.000000". Six decimals are written, so smaller
  // differences do not survive a dump and reload. Marshal passes a depth as the unnamed argument,
  // which is not needed here.
  CString text = FormatString("%d", frame.count);
  for (int i = 0; i < frame.count; ++i) text += FormatString(":%f", static_cast<double>(frame.samples[i]));
  return CStringToRubyString(text);
}

// The count comes first; samples follow, each before the next ":". A count that is negative or
// larger than the text has samples for is held to the samples the text has.
VALUE FrameLoad(VALUE klass, VALUE textValue) {
  VALUE object = FrameAllocate(klass);
  const CString text = RubyValueToString(textValue);
  const char* p = text.GetString();
  long count = std::strtol(p, nullptr, 10);
  const char* colon = std::strchr(p, ':');
  std::vector<float> samples;
  // Stops at the count or at the last colon, whichever comes first: "1:0.5:1" gives one sample,
  // "3:0.5:1" gives two. A count of zero or less reads none.
  while (colon && count > static_cast<long>(samples.size())) {
    samples.push_back(std::strtof(colon + 1, nullptr));
    colon = std::strchr(colon + 1, ':');
  }
  SetRubyFrame(FrameOf(object), static_cast<int>(samples.size()), samples.data());
  return object;
}

}  // namespace

void SetRubyFrame(RubyFrame& frame, int count, const float* samples) {
  // The new block is filled before the old one is freed, so samples may point into the frame's own
  // block.
  float* block = count > 0 ? new float[static_cast<size_t>(count)]() : nullptr;
  if (block && samples) std::copy(samples, samples + count, block);
  delete[] frame.samples;
  frame.samples = block;
  frame.count = std::max(0, count);
}

RubyValue DefinePlaybackInfoClass() {
  g_playbackInfoClass = DefineRubyClass("PlaybackInfo", PlaybackAllocate,
                                        {{"tempo", PlaybackTempo},
                                         {"ppqPos", PlaybackPpqPos},
                                         {"barStartPos", PlaybackBarStartPos},
                                         {"signatureNum", PlaybackSignatureNum},
                                         {"signatureDen", PlaybackSignatureDen},
                                         {"isOffline", PlaybackIsOffline},
                                         {"isPlaying", PlaybackIsPlaying},
                                         {"update", PlaybackUpdate}});
  return g_playbackInfoClass;
}

RubyValue DefineFrameClass() {
  // The second list holds class methods: Marshal calls _load on the class and _dump on the object,
  // and the two must agree on the text format.
  g_frameClass = DefineRubyClass("Frame", FrameAllocate,
                                 {{"initialize", FrameInitialize},
                                  {"initialize_copy", FrameInitializeCopy},
                                  {"size", FrameSizeMethod},
                                  {"[]", FrameAt},
                                  {"[]=", FrameSetAt},
                                  {"to_array", FrameToArray},
                                  {"resize", FrameResize},
                                  {"fill_sine", FrameFillSine},
                                  {"_dump", FrameDump}},
                                 {{"_load", FrameLoad}});
  return g_frameClass;
}

RubyValue NewPlaybackInfo() { return NIL_P(g_playbackInfoClass) ? Qnil : PlaybackAllocate(g_playbackInfoClass); }

RubyValue NewRubyFrame() { return NIL_P(g_frameClass) ? Qnil : FrameAllocate(g_frameClass); }

// Answers null instead of raising, so native code can pass in any value. The Ruby object keeps
// ownership: the record lives only as long as the object, and a resize or SetRubyFrame makes an
// earlier samples pointer invalid.
RubyFrame* RubyFrameOf(RubyValue value) {
  if (!RB_TYPE_P(value, T_DATA) || !rb_typeddata_is_kind_of(value, &kFrameType)) return nullptr;
  return static_cast<RubyFrame*>(DATA_PTR(value));
}

}  // namespace wb
