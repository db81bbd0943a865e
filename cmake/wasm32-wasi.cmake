# The pixel core as WebAssembly, for the rotation explorer page
# (docs/explorer): clang's wasm32-wasi target with Debian's wasi-libc and
# libc++ for wasm32, linked by lld as a reactor module (no main; the page
# calls its exports).  -O2, no fused multiply-add (flags.cmake adds
# -ffp-contract=off; wasm has FMA only with relaxed SIMD, which stays off),
# no exceptions, no debug information, so that the module's bytes depend on
# the sources alone.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(PT_WASM ON)
set(CMAKE_C_COMPILER   clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET   wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# LLVM's binutils, named rather than searched for (package llvm-14): GNU ar
# makes archives without the symbol index wasm-ld needs.
set(CMAKE_AR      /usr/bin/llvm-ar-14)
set(CMAKE_RANLIB  /usr/bin/llvm-ranlib-14)
set(CMAKE_NM      /usr/bin/llvm-nm-14)
set(CMAKE_STRIP   /usr/bin/llvm-strip-14)
set(CMAKE_OBJCOPY /usr/bin/llvm-objcopy-14)
set(CMAKE_OBJDUMP /usr/bin/llvm-objdump-14)
set(CMAKE_READELF /usr/bin/llvm-readelf-14)
set(CMAKE_LINKER  /usr/bin/wasm-ld-14)
foreach(pt_tool CMAKE_AR CMAKE_RANLIB CMAKE_NM CMAKE_STRIP CMAKE_OBJCOPY CMAKE_OBJDUMP CMAKE_READELF)
  if(NOT EXISTS ${${pt_tool}})
    message(FATAL_ERROR "${${pt_tool}} not found: install llvm-14 (bash scripts/setup.sh)")
  endif()
endforeach()
if(NOT EXISTS ${CMAKE_LINKER})
  message(FATAL_ERROR "${CMAKE_LINKER} not found: install lld-14 (bash scripts/setup.sh)")
endif()
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT   "-fno-exceptions")
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")
set(CMAKE_C_FLAGS_RELEASE   "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mexec-model=reactor -Wl,--strip-all")
