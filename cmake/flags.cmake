# Compiler settings shared by every target of the project.

# No fused multiply-add anywhere; SSE2 doubles on 32-bit x86 as well (not
# on wasm32, which has its own IEEE doubles).
add_compile_options(-ffp-contract=off)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT PT_WASM)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(PT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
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
