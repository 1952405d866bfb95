// The audio file readers (WAV, AIFF, MP3) on any bytes, handed over as a file in memory: a file
// opens or is refused; an opened one reads to its end within the values its bytes can hold.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "components/media/audiofiles/AudioFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("audio", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (auto reader = AudioFile::CreateReader(path.c_str())) {
    const bool compressed = dynamic_cast<AudioFile::CMP3FileReader*>(reader.get()) != nullptr;
    float first[7];
    DWORD total = reader->Read(first, 7);
    float* rest = nullptr;
    total += reader->ReadAll(&rest, 0xFFFFFFFF);
    AudioFile::FreeBuffer(rest);
    if (!compressed && total > size) wb::fuzz::Broken("more values than the file has bytes");
    if (reader->GetChannelCount() < 1) wb::fuzz::Broken("an open file without channels");
  }
  close(fd);
  return 0;
}
