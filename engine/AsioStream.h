// An engine playing through the ASIO host (engine/AsioHost.h): the driver's buffer switch renders
// the engine's running ASIO output (CSynth::RenderAsioBlock) into the driver's output buffers.
//
// At most one engine plays through the host at a time. Starting takes the global engine mutex to
// make the output the running one; stopping closes the driver outside that mutex (closing waits for
// the buffer switch to end, and the buffer switch waits for the mutex) and only then forgets the
// output, so a component is never freed while a block renders through it.
#pragma once

#include "platform/MessageLoop.h"

class CSynth;
class IAudioOutputProcessing;

namespace wb {

// Opens and starts driver `index` for `engine`, rendering `output`; false (nothing running) when
// the driver does not open or start. A stream of another engine is stopped first.
bool StartAsioStream(CSynth& engine, IAudioOutputProcessing* output, int index, HWND window);
// Stops the stream when it plays `engine` (any engine for null).
void StopAsioStream(CSynth* engine);
// The engine the stream plays, or null.
CSynth* GetAsioStreamEngine();

}  // namespace wb
