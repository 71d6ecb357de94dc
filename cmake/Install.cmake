# What `cmake --install` puts under the prefix: the library and its headers,
# the host kit (libzorvse_host and ZORVSEHost.h), the CMake package
# (ZORVSE_Lib::ZORVSE_Lib, ZORVSE_Lib::zorvse_host) and a pkg-config file for
# each library. Every file finds the others relative to itself, so the
# installed tree may be moved.
include(CMakePackageConfigHelpers)

# The kit's shared library finds libZORVSE_Lib beside it.
set_target_properties(zorvse_host_shared PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ZORVSE_Lib zorvse_host_shared EXPORT ZORVSE_LibTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/ZORVSE_Lib.h bindings/host/ZORVSEHost.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include/ZORVSE_Livewire.h)
  install(FILES include/ZORVSE_Livewire.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

install(EXPORT ZORVSE_LibTargets NAMESPACE ZORVSE_Lib::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZORVSE_Lib)
configure_package_config_file(cmake/ZORVSE_LibConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/ZORVSE_LibConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZORVSE_Lib)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZORVSE_LibConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZORVSE_LibConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/ZORVSE_LibConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZORVSE_Lib)

# pkg-config: the prefix is the way up from the .pc file's own folder
# (${pcfiledir}), so the files stay right wherever the tree is installed or
# moved. Absolute install folders are taken as given.
set(zorvse_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${zorvse_pc_dir}")
  set(ZORVSE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH zorvse_pc_up "/prefix/${zorvse_pc_dir}" "/prefix")
  string(REGEX REPLACE "/$" "" zorvse_pc_up "${zorvse_pc_up}")
  set(ZORVSE_PC_PREFIX "\${pcfiledir}/${zorvse_pc_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ZORVSE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ZORVSE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
foreach(pc ZORVSE_Lib zorvse_host)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${zorvse_pc_dir})
endforeach()
