// The global engine mutex: one re-entrant process-wide mutex, always taken with an infinite wait.
// It serialises rendering, event scheduling, compiling and linking of stream code, relinking of the
// schematic, and reading the stream probe. Made on first use, so static initialisers may take it.
#pragma once

#include "platform/Mutex.h"

CMutex& GlobalEngineMutex();
