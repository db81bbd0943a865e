# Cross build for 32-bit Windows with Debian's mingw-w64 (posix thread model,
# which GoogleTest needs).  Everything is linked -static so that neither the
# DLL nor the test programs need libgcc, libstdc++ or winpthread DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER   i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  i686-w64-mingw32-windres)
# The binutils are named, not searched for: CMake would otherwise take the
# build machine's own (x86-64) ar, objcopy and objdump where they happen to
# be installed.
set(CMAKE_AR      /usr/bin/i686-w64-mingw32-ar)
set(CMAKE_RANLIB  /usr/bin/i686-w64-mingw32-ranlib)
set(CMAKE_NM      /usr/bin/i686-w64-mingw32-nm)
set(CMAKE_STRIP   /usr/bin/i686-w64-mingw32-strip)
set(CMAKE_OBJCOPY /usr/bin/i686-w64-mingw32-objcopy)
set(CMAKE_OBJDUMP /usr/bin/i686-w64-mingw32-objdump)
set(CMAKE_LINKER  /usr/bin/i686-w64-mingw32-ld)
set(CMAKE_DLLTOOL /usr/bin/i686-w64-mingw32-dlltool)
foreach(pt_tool CMAKE_AR CMAKE_RANLIB CMAKE_NM CMAKE_STRIP CMAKE_OBJCOPY CMAKE_OBJDUMP CMAKE_LINKER
                CMAKE_DLLTOOL)
  if(NOT EXISTS ${${pt_tool}})
    message(FATAL_ERROR "${${pt_tool}} not found: install binutils-mingw-w64-i686 (bash scripts/setup.sh)")
  endif()
endforeach()
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The floating-point flags (SSE2 doubles, no fused multiply-add) are
# cmake/flags.cmake's, for every target of the tree.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
