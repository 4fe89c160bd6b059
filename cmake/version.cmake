# The one version of the project, project(VERSION), as the C interface sees
# it: ext_tuq_version.h, generated into the build tree, included by
# ext_tuq.h and installed beside it. Every target that includes the public
# header adds EXT_TUQ_GENERATED_INCLUDE_DIR to its include path.
#
# EXT_TUQ_VERSION_FULL names the build as well: PROJECT_VERSION for a build
# of the release's tag (vMAJOR.MINOR.PATCH) with no local change, otherwise
# PROJECT_VERSION-dev+g<commit> (".dirty" appended for uncommitted changes),
# from git. Without git (a source archive), PROJECT_VERSION-dev, unless the
# archive was made by `git archive` from the tag (cmake/version/describe.txt,
# filled in by export-subst). The version header carries it as
# EXT_TUQ_VERSION_FULL; the tool's --version and Python's __version__ print it.
set(EXT_TUQ_VERSION_FULL "${PROJECT_VERSION}-dev")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE ext_tuq_commit OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE ext_tuq_git_rc ERROR_QUIET)
endif()
if(GIT_FOUND AND ext_tuq_git_rc EQUAL 0)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --exact-match --match "v${PROJECT_VERSION}" HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    RESULT_VARIABLE ext_tuq_not_tagged OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE ext_tuq_changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(ext_tuq_not_tagged EQUAL 0 AND ext_tuq_changes STREQUAL "")
    set(EXT_TUQ_VERSION_FULL "${PROJECT_VERSION}")
  else()
    set(EXT_TUQ_VERSION_FULL "${PROJECT_VERSION}-dev+g${ext_tuq_commit}")
    if(NOT ext_tuq_changes STREQUAL "")
      string(APPEND EXT_TUQ_VERSION_FULL ".dirty")
    endif()
  endif()
  # A new commit, checkout or tag configures again.
  foreach(ref HEAD index packed-refs)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${ref}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE ref_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(ref_path AND NOT IS_ABSOLUTE "${ref_path}")
      set(ref_path ${PROJECT_SOURCE_DIR}/${ref_path})
    endif()
    if(ref_path AND EXISTS "${ref_path}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ref_path}")
    endif()
  endforeach()
  execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE ext_tuq_branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(ext_tuq_branch)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${ext_tuq_branch}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE ref_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(ref_path AND NOT IS_ABSOLUTE "${ref_path}")
      set(ref_path ${PROJECT_SOURCE_DIR}/${ref_path})
    endif()
    if(EXISTS "${ref_path}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ref_path}")
    endif()
  endif()
else()
  file(READ ${PROJECT_SOURCE_DIR}/cmake/version/describe.txt ext_tuq_describe)
  string(STRIP "${ext_tuq_describe}" ext_tuq_describe)
  if(ext_tuq_describe STREQUAL "v${PROJECT_VERSION}")
    set(EXT_TUQ_VERSION_FULL "${PROJECT_VERSION}")
  endif()
endif()
message(STATUS "ext_tuq ${EXT_TUQ_VERSION_FULL}")

set(EXT_TUQ_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/include/ext_tuq_version.h.in
  ${EXT_TUQ_GENERATED_INCLUDE_DIR}/ext_tuq_version.h @ONLY)

# The copyright line, as the licence states it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE EXT_TUQ_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT EXT_TUQ_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()

if(WIN32)
  # The VERSIONINFO resources of ext_tuq.dll and ext-tuq.exe (windres).
  enable_language(RC)
endif()

# ext_tuq_version_resource(TARGET FILETYPE DESCRIPTION): compiles a VERSIONINFO
# resource (file and product version, description, copyright) into a Windows
# image; FILETYPE is VFT_DLL or VFT_APP. Nothing elsewhere.
function(ext_tuq_version_resource target filetype description)
  if(NOT WIN32)
    return()
  endif()
  set(EXT_TUQ_RC_FILETYPE ${filetype})
  set(EXT_TUQ_RC_DESCRIPTION "${description}")
  get_target_property(EXT_TUQ_RC_NAME ${target} OUTPUT_NAME)
  if(NOT EXT_TUQ_RC_NAME)
    set(EXT_TUQ_RC_NAME ${target})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(EXT_TUQ_RC_FILENAME "${EXT_TUQ_RC_NAME}.exe")
  else()
    set(EXT_TUQ_RC_FILENAME "${EXT_TUQ_RC_NAME}.dll")
  endif()
  set(rc ${PROJECT_BINARY_DIR}/version/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
