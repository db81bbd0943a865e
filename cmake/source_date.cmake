# The build's one time, for every step that writes a time into its output
# (the DLL's PE time stamp, objcopy, the release zip): SOURCE_DATE_EPOCH
# from the environment, otherwise the time of the commit checked out.
# PT_SOURCE_DATE_ENV is the command prefix that sets it for one custom
# step (a list), PT_SOURCE_DATE_LAUNCHER the same as one string, for a
# rule's launcher.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PT_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE PT_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE pt_git_result ERROR_QUIET)
  if(NOT pt_git_result EQUAL 0)
    set(PT_SOURCE_DATE_EPOCH "")
  endif()
  # A new commit configures again, so that the time follows it.
  execute_process(COMMAND git rev-parse --absolute-git-dir
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE pt_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(pt_git_dir AND EXISTS "${pt_git_dir}/logs/HEAD")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pt_git_dir}/logs/HEAD")
  endif()
endif()

if(PT_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(PT_SOURCE_DATE_ENV ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PT_SOURCE_DATE_EPOCH})
  string(JOIN " " PT_SOURCE_DATE_LAUNCHER ${PT_SOURCE_DATE_ENV})
else()
  message(WARNING "neither SOURCE_DATE_EPOCH nor a git commit: the DLL carries the build's time")
  set(PT_SOURCE_DATE_EPOCH "")
  set(PT_SOURCE_DATE_ENV "")
  set(PT_SOURCE_DATE_LAUNCHER "")
endif()
