// The folder of the build tree that holds this build's templates (the plug-in library and the
// program): x64/ in a 64-bit tree, x86/ in the 32-bit one.
#pragma once

#if defined(__i386__)
#define WB_OWN_TEMPLATE_FOLDER "x86"
#else
#define WB_OWN_TEMPLATE_FOLDER "x64"
#endif
