// The global engine mutex.
#include "engine/GlobalEngineMutex.h"

CMutex& GlobalEngineMutex() {
  static CMutex mutex;
  return mutex;
}
