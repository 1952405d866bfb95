// The script classes PlaybackInfo (a snapshot of the host transport that a script refreshes with
// `update`; the global function playbackInfo hands out a fresh one) and Frame (a block of
// single-precision samples that scripts read, write, resize and marshal, and that the Ruby
// stream bridges fill and read on the Ruby thread). Ruby thread only.
#pragma once

#include "ruby/RubyValue.h"

namespace wb {

// The record a Frame object owns: `count` samples (never negative), null when there are none.
struct RubyFrame {
  int count = 0;
  float* samples = nullptr;
};

// Define the classes (start-up, in the fixed order of the script classes); answer them.
RubyValue DefinePlaybackInfoClass();
RubyValue DefineFrameClass();
// A new PlaybackInfo filled from the host transport values.
RubyValue NewPlaybackInfo();
// A new empty Frame; the record of a Frame object (null for anything else).
RubyValue NewRubyFrame();
RubyFrame* RubyFrameOf(RubyValue value);
// Gives the frame `count` samples (0 or less: none), copied from `samples` (null: zeros).
void SetRubyFrame(RubyFrame& frame, int count, const float* samples);

}  // namespace wb
