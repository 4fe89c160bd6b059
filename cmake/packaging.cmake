# What `cmake --install` and the packages (CPack) carry; included only with
# EXT_TUQ_INSTALL:
#
#   - the library, its header with the generated version and exports headers;
#     the CMake package and
#     the pkg-config file:
#         find_package(ext_tuq 1.0 REQUIRED)
#         target_link_libraries(app PRIVATE ext_tuq::ext_tuq)
#         cc app.c $(pkg-config --cflags --libs ext_tuq)
#   - with EXT_TUQ_DOCS, the documentation in the doc directory
#     (share/doc/ext_tuq; the Debian layout: share/doc/ext-tuq with the
#     licence as copyright and a Debian changelog.gz): the pages, the HTML
#     site when the html target was built, the man page ext-tuq(1)
#     (help2man over the tool's --help);
#   - the bash completion (from the tool's --help and list), where the build
#     can run the tool;
#   - on Windows the .def file and a note on pointing a host at the DLL.
#
# Packages: tools/make-packages.sh writes all three (cmake/presets/release.json).
include(CMakePackageConfigHelpers)

set(EXT_TUQ_DEB_PACKAGE ext-tuq)
if(EXT_TUQ_DEBIAN_LAYOUT)
  set(EXT_TUQ_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${EXT_TUQ_DEB_PACKAGE})
else()
  set(EXT_TUQ_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

# ---- library, header, CMake package, pkg-config ---------------------------------
install(TARGETS ext_tuq EXPORT ext_tuq_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/ext_tuq.h ${EXT_TUQ_GENERATED_INCLUDE_DIR}/ext_tuq_version.h
  ${EXT_TUQ_GENERATED_INCLUDE_DIR}/ext_tuq_exports.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(EXT_TUQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ext_tuq)

install(EXPORT ext_tuq_targets
  NAMESPACE ext_tuq::
  FILE ext_tuqTargets.cmake
  DESTINATION ${EXT_TUQ_CMAKE_DIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/packaging/ext_tuqConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/ext_tuqConfig.cmake
  INSTALL_DESTINATION ${EXT_TUQ_CMAKE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/packaging/ext_tuqConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/packaging/ext_tuqConfig.cmake
  ${PROJECT_BINARY_DIR}/packaging/ext_tuqConfigVersion.cmake
  DESTINATION ${EXT_TUQ_CMAKE_DIR})

# pkg-config: for the Debian layout the plain installed paths (/usr/include);
# otherwise paths relative to the file's own place (${pcfiledir}), so a
# tree installed with `cmake --install --prefix DIR` or unpacked anywhere
# gives a correct file. (The deb preset sets EXT_TUQ_DEBIAN_LAYOUT.)
if(EXT_TUQ_DEBIAN_LAYOUT)
  set(EXT_TUQ_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
  set(EXT_TUQ_PC_PREFIX "\${pcfiledir}/${to_prefix}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(EXT_TUQ_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(EXT_TUQ_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/packaging/ext_tuq.pc.in
  ${PROJECT_BINARY_DIR}/packaging/ext_tuq.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/ext_tuq.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- documentation -----------------------------------------------------------
# The licence always; with EXT_TUQ_DOCS the README, the changelog and every
# page of docs/ (functions.md and the others) with its plots and examples,
# side by side in the doc directory, each a copy whose relative links point
# where the files are installed (cmake/release/doc-links.cmake), and the
# HTML site.
if(EXT_TUQ_DOCS)
  if(EXT_TUQ_DEBIAN_LAYOUT)
    set(license_name copyright)
  else()
    set(license_name LICENSE)
  endif()
  file(GLOB EXT_TUQ_DOC_PAGES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/docs/*.md)
  set(doc_pages README.md CHANGELOG.md ${EXT_TUQ_DOC_PAGES})
  set(doc_sources)
  set(doc_copies)
  foreach(page IN LISTS doc_pages)
    get_filename_component(name ${page} NAME)
    list(APPEND doc_sources ${PROJECT_SOURCE_DIR}/${page})
    list(APPEND doc_copies ${PROJECT_BINARY_DIR}/release/doc/${name})
  endforeach()
  add_custom_command(OUTPUT ${doc_copies}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DOUTPUT_DIR=${PROJECT_BINARY_DIR}/release/doc -DLICENSE_NAME=${license_name}
            "-DPAGES=${doc_pages}" -P ${PROJECT_SOURCE_DIR}/cmake/release/doc-links.cmake
    DEPENDS ${doc_sources} ${PROJECT_SOURCE_DIR}/cmake/release/doc-links.cmake
    COMMENT "Documentation pages with their links as installed"
    VERBATIM)
  add_custom_target(ext_tuq_doc_pages ALL DEPENDS ${doc_copies})
  install(FILES ${doc_copies} DESTINATION ${EXT_TUQ_DOCDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/plots ${PROJECT_SOURCE_DIR}/docs/examples
    DESTINATION ${EXT_TUQ_DOCDIR})
  # The HTML site (docs/site), when the html target has built it.
  if(TARGET html)
    install(DIRECTORY ${EXT_TUQ_HTML_DIR}/ DESTINATION ${EXT_TUQ_DOCDIR}/html OPTIONAL)
  endif()
endif()

if(EXT_TUQ_DEBIAN_LAYOUT)
  # Debian: the licence is the package's copyright file, and a native
  # package's changelog is changelog.gz in Debian's format. Its one entry is
  # made from the newest entry of CHANGELOG.md (version and date).
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${EXT_TUQ_DOCDIR} RENAME copyright)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md newest REGEX "^## \\[[0-9]" LIMIT_COUNT 1)
  if(NOT newest MATCHES "^## \\[([^]]+)\\] - ([0-9]+-[0-9]+-[0-9]+)")
    message(FATAL_ERROR "CHANGELOG.md: no entry '## [VERSION] - YYYY-MM-DD'")
  endif()
  set(entry_version ${CMAKE_MATCH_1})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
                          date -u -R -d "${CMAKE_MATCH_2} 00:00:00 UTC"
    OUTPUT_VARIABLE entry_date OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot format the date of CHANGELOG.md's entry ${entry_version}")
  endif()
  set(debian_changelog ${PROJECT_BINARY_DIR}/release/changelog)
  file(WRITE ${debian_changelog}
    "${EXT_TUQ_DEB_PACKAGE} (${entry_version}) unstable; urgency=medium\n\n"
    "  * Release ${entry_version}. The changes are listed in\n"
    "    /usr/share/doc/${EXT_TUQ_DEB_PACKAGE}/CHANGELOG.md.\n\n"
    " -- ${EXT_TUQ_PACKAGE_CONTACT}  ${entry_date}\n")
  add_custom_command(OUTPUT ${debian_changelog}.gz
    COMMAND gzip -9nf -k ${debian_changelog}
    DEPENDS ${debian_changelog}
    COMMENT "Debian changelog.gz"
    VERBATIM)
  add_custom_target(ext_tuq_debian_changelog ALL DEPENDS ${debian_changelog}.gz)
  install(FILES ${debian_changelog}.gz DESTINATION ${EXT_TUQ_DOCDIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${EXT_TUQ_DOCDIR})
endif()

if(WIN32)
  # The export list with ordinals (for an import library of another
  # toolchain) beside the MinGW import library, and the note on using the DLL.
  install(FILES ${EXT_TUQ_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/windows-dll.txt DESTINATION . RENAME README-Windows.txt)
endif()

# ---- man page and bash completion ---------------------------------------------
# Both run the tool that was just built, so a cross build has neither.
if(TARGET ext-tuq AND NOT CMAKE_CROSSCOMPILING)
  set(release_dir ${PROJECT_BINARY_DIR}/release)

  find_program(EXT_TUQ_HELP2MAN help2man)
  if(EXT_TUQ_DOCS AND EXT_TUQ_HELP2MAN)
    if(EXT_TUQ_DEBIAN_LAYOUT)
      set(docs_where "${CMAKE_INSTALL_PREFIX}/${EXT_TUQ_DOCDIR}")
    elseif(IS_ABSOLUTE "${EXT_TUQ_DOCDIR}")
      set(docs_where "${EXT_TUQ_DOCDIR}")
    else()
      set(docs_where "${EXT_TUQ_DOCDIR} under the install prefix")
    endif()
    file(WRITE ${release_dir}/ext-tuq.h2m
      "[SEE ALSO]\n"
      "The function reference functions.md, with every export's inputs, outputs, units,\n"
      "ranges and behaviour at the edges, and the changelog are in ${docs_where}.\n"
      "The C interface is the header ext_tuq.h.\n"
      "[COPYRIGHT]\n"
      "${EXT_TUQ_COPYRIGHT}. Released under the MIT licence (the file LICENSE or copyright\n"
      "beside the documentation).\n")
    # The version is passed rather than read from --version, whose second
    # line is the path of the library in this build tree.
    add_custom_command(OUTPUT ${release_dir}/ext-tuq.1.gz
      COMMAND ${EXT_TUQ_HELP2MAN} --no-info --section=1
              "--name=call the exports of the ext_tuq library"
              "--version-string=${PROJECT_VERSION}"
              --include=${release_dir}/ext-tuq.h2m
              --output=${release_dir}/ext-tuq.1 $<TARGET_FILE:ext-tuq>
      COMMAND gzip -9nf ${release_dir}/ext-tuq.1
      DEPENDS ext-tuq ${release_dir}/ext-tuq.h2m
      COMMENT "Man page ext-tuq(1) from the tool's --help"
      VERBATIM)
    add_custom_target(ext_tuq_man ALL DEPENDS ${release_dir}/ext-tuq.1.gz)
    install(FILES ${release_dir}/ext-tuq.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  elseif(EXT_TUQ_DOCS)
    message(STATUS "help2man not found: no man page ext-tuq(1) (Debian: help2man)")
  endif()

  add_custom_command(OUTPUT ${release_dir}/ext-tuq.bash
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:ext-tuq>
            -DTEMPLATE=${PROJECT_SOURCE_DIR}/tools/completion/ext-tuq.bash.in
            -DOUTPUT=${release_dir}/ext-tuq.bash
            -P ${PROJECT_SOURCE_DIR}/tools/completion/make-completion.cmake
    DEPENDS ext-tuq
            ${PROJECT_SOURCE_DIR}/tools/completion/ext-tuq.bash.in
            ${PROJECT_SOURCE_DIR}/tools/completion/make-completion.cmake
    COMMENT "Bash completion for ext-tuq from its --help and list"
    VERBATIM)
  add_custom_target(ext_tuq_completion ALL DEPENDS ${release_dir}/ext-tuq.bash)
  install(FILES ${release_dir}/ext-tuq.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ext-tuq)
endif()

# ---- packages -------------------------------------------------------------------
# The packages of ext_tuq built alone; a project that includes it packages
# its own way.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The ext_tuq authors")
set(CPACK_PACKAGE_CONTACT "${EXT_TUQ_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "building-services physics for simulation hosts")
set(CPACK_PACKAGE_DESCRIPTION
  "ext_tuq is a shared library of building-services physics: buried
district-heating pipes, borehole U-pipes, extraterrestrial solar radiation,
radiation through windows, radiator output and random draws. A simulation
host loads it by path and calls its eleven exports through one C function
type. The package holds the library, its C header, CMake and pkg-config
files, the ext-tuq tool that lists, describes and calls the exports, and the
function reference.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
else()
  set(CPACK_PACKAGE_FILE_NAME
    ${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  if(EXT_TUQ_DEBIAN_LAYOUT)
    set(CPACK_GENERATOR DEB)
  else()
    set(CPACK_GENERATOR TGZ)
  endif()
endif()

set(CPACK_DEBIAN_PACKAGE_NAME ${EXT_TUQ_DEB_PACKAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  # The arm64 package from the cross build: dpkg-shlibdeps would look up the
  # arm64 libraries in this machine's package database, which has none, so
  # the dependencies are stated: glibc 2.34 and GCC 11's runtime, the newest
  # symbol versions the library and the tool use (.ci/stages/56-aarch64.sh
  # checks them against the binaries).
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# CPack puts the summary first, as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# ldconfig through dpkg's trigger. (CPack also writes a postinst and a postrm
# that call ldconfig, for any package with a library under /usr/lib; see
# .ci/stages/50-packages.sh for the lintian warnings that remain.)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
