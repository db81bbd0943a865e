# Compiler settings shared by every target of the project.

# The floating-point model, spelled here only: the rotation is specified
# operation by operation in IEEE doubles, so no fused multiply-add anywhere,
# and SSE2 doubles on 32-bit x86 (the Win32 tree), where x87 extended
# precision would change pixels; not on wasm32, which has its own IEEE
# doubles.
add_compile_options(-ffp-contract=off)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT PT_WASM)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(PT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# libFuzzer's coverage in every target of the fuzz tree; the fuzz target
# alone links libFuzzer's main (tests/fuzz/CMakeLists.txt).
if(PT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Warnings are errors in the project's own targets (not in GoogleTest's).
function(pt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# No build folder inside what is built (debug information, __FILE__): the
# source tree reads as ".", the build tree as "build".  GCC applies the
# last matching map, and the build tree may lie inside the source tree.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
