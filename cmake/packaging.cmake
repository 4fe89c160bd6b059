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

# pkg-config: paths relative to the prefix the file is installed under, so
# `cmake --install --prefix DIR` gives a correct file for any DIR.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(EXT_TUQ_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(EXT_TUQ_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(EXT_TUQ_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(EXT_TUQ_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
file(RELATIVE_PATH EXT_TUQ_PC_TO_PREFIX
  "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" EXT_TUQ_PC_TO_PREFIX "${EXT_TUQ_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/packaging/ext_tuq.pc.in
  ${PROJECT_BINARY_DIR}/packaging/ext_tuq.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/ext_tuq.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
