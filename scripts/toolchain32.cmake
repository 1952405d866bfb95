# The 32-bit tree (build32/, scripts/trees.sh): the machine's own gcc with -m32 (g++-multilib), at
# native speed, against the headers and libraries of the i386 system that scripts/chroot32 makes
# (its sysroot). Programs that the build runs (the built-in modules' builder) run inside that
# system through `scripts/chroot32 run`, as the tests do.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

if(DEFINED ENV{WB_CHROOT32})
  set(WB_CHROOT32 $ENV{WB_CHROOT32})
else()
  set(WB_CHROOT32 /var/lib/wirebench/bookworm-i386)
endif()
set(CMAKE_SYSROOT ${WB_CHROOT32})
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
foreach(kind C CXX ASM)
  set(CMAKE_${kind}_FLAGS_INIT -m32)
endforeach()
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT -m32)
endforeach()

# Libraries, headers and packages from the i386 system alone; programs (python3, objcopy) from the
# machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Set on every configure (a toolchain file is read each time), so a re-configure from a shell
# without them still finds the i386 modules.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${WB_CHROOT32})
set(ENV{PKG_CONFIG_LIBDIR} ${WB_CHROOT32}/usr/lib/i386-linux-gnu/pkgconfig:${WB_CHROOT32}/usr/share/pkgconfig)

get_filename_component(wb_scripts ${CMAKE_CURRENT_LIST_DIR} ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${wb_scripts}/chroot32 run)
