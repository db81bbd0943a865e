# pt_shipped(target): a program or DLL that goes into the release as it is
# built.  It is linked with the build's time (SOURCE_DATE_EPOCH, see
# source_date.cmake) as its PE time stamp, then stripped in place, its
# debug information kept beside it in <file>.debug, which its
# .gnu_debuglink section names, so that a crash address can still be read.
# objcopy writes the time stamp again, so it gets the build's time too.
function(pt_shipped target)
  set_target_properties(${target} PROPERTIES RULE_LAUNCH_LINK "${PT_SOURCE_DATE_LAUNCHER}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${PT_SOURCE_DATE_ENV} ${CMAKE_OBJCOPY} --only-keep-debug
            $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${PT_SOURCE_DATE_ENV} ${CMAKE_OBJCOPY} --strip-all
            --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
