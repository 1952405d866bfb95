// The global engine mutex.
#include "model/GlobalEngineMutex.h"

CMutex& GlobalEngineMutex() {
  static CMutex mutex;
  return mutex;
}
