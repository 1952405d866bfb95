// The process-wide ASIO host. On Linux its one driver is the default JACK server (as the JACK
// library finds it: JACK_DEFAULT_SERVER, else "default"), reached through libjack loaded on first
// use and never started by us. Opening it registers one port per physical capture and playback port
// of the server (each side capped at 32, named after them) and connects them on start; the buffer
// sizes are the server's (minimum = maximum = preferred, granularity 0) and so is the rate.
//
// One driver is open at a time. The buffer switch runs on the server's thread: it converts the
// ports' samples into the float buffers made at open, hands both sides to the renderer and
// converts the outputs back; it allocates nothing. A change of the server's buffer size or rate
// is a reset request: the stream plays silence until the thread that opened it reopens the driver.
// A server that goes away closes the driver there, as a failed driver. Messages are error boxes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "platform/MessageLoop.h"

namespace wb {

// Sample type codes of the driver interface.
enum AsioSampleType : int {
  kAsioInt16MSB = 0, kAsioInt24MSB = 1, kAsioInt32MSB = 2, kAsioFloat32MSB = 3, kAsioFloat64MSB = 4,
  kAsioInt16LSB = 16, kAsioInt24LSB = 17, kAsioInt32LSB = 18, kAsioFloat32LSB = 19, kAsioFloat64LSB = 20,
};

// The largest block the host renders; a driver asking for more is refused.
constexpr int kAsioMaxBlockFrames = 32768;
constexpr int kAsioMaxChannels = 32;

// Driver samples of `type` to floats, and back (not clipped; truncated toward zero).
void ConvertAsioInput(const void* source, float* target, int frames, int type);
void ConvertAsioOutput(const float* source, void* target, int frames, int type);
// The answer to a message from the driver (selector, value).
long AsioMessage(long selector, long value);

// Renders one block: the inputs' and the outputs' float buffers of `frames` samples.
class IAsioRenderer {
 public:
  virtual void RenderAsioBlock(const float* const* inputs, int inputCount, float* const* outputs, int outputCount,
                               int frames) = 0;

 protected:
  ~IAsioRenderer() = default;
};

void ListAsioDrivers(std::vector<CString>& names);
bool OpenAsioDriver(int index, HWND window);
bool StartAsioDriver();
void CloseAsioDriver();
void SuspendAsio();
void ResumeAsio();
int GetAsioDriverIndex();
int GetAsioInputCount();
int GetAsioOutputCount();
CString GetAsioInputName(int channel);
CString GetAsioOutputName(int channel);
float GetAsioSampleRate();
bool SetAsioSampleRate(int rate);
void ShowAsioControlPanel();
// The open driver's buffer sizes in frames; 0 without one.
struct AsioBufferSizes {
  int minimum = 0, maximum = 0, preferred = 0, granularity = 0;
};
AsioBufferSizes GetAsioBufferSizes();
// The float buffers the renderer reads and writes (null beyond the open counts).
const float* GetAsioInputBuffer(int channel);

// The renderer the buffer switch calls; null renders silence. Set while the driver is stopped
// (or before it starts): the buffer switch reads it without a lock.
void SetAsioRenderer(IAsioRenderer* renderer);
// Called on the opening thread after the layer served a reset request (reopened == the driver
// runs again) or closed the driver because its server went away (reopened == false).
using AsioResetHandler = void (*)(bool reopened);
void SetAsioResetHandler(AsioResetHandler handler);

}  // namespace wb
