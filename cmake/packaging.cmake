# The CMake package and the pkg-config file of the installed library.
#
#   find_package(ext_tuq 1.0 REQUIRED)
#   target_link_libraries(app PRIVATE ext_tuq::ext_tuq)
#
#   cc app.c $(pkg-config --cflags --libs ext_tuq)
include(CMakePackageConfigHelpers)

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
# gives a correct file. (EXT_TUQ_DEBIAN_LAYOUT is the option of
# cmake/release.cmake, set on the command line by the deb preset.)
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
