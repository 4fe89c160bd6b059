# The library's file version: libext_tuq.so.1.1.0, soname libext_tuq.so.1,
# links libext_tuq.so.1 and libext_tuq.so; on Windows a VERSIONINFO resource
# in ext_tuq.dll and ext-tuq.exe. What a release installs and packages is
# cmake/packaging.cmake (EXT_TUQ_INSTALL).
if(NOT WIN32)
  set_target_properties(ext_tuq PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
ext_tuq_version_resource(ext_tuq VFT_DLL "ext_tuq: building-services physics for simulation hosts")
if(TARGET ext-tuq)
  ext_tuq_version_resource(ext-tuq VFT_APP "ext-tuq: calls the exports of ext_tuq.dll")
endif()
