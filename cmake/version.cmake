# The one version of the project, project(VERSION), as the C interface sees
# it: ext_tuq_version.h, generated into the build tree, included by
# ext_tuq.h and installed beside it. Every target that includes the public
# header adds EXT_TUQ_GENERATED_INCLUDE_DIR to its include path.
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
