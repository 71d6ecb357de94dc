# Finds OpenCV core and imgproc and sets OpenCV_LIBS and OpenCV_INCLUDE_DIRS.
#
# Native builds use OpenCV's CMake config. Debian's armhf OpenCV packages ship
# neither a CMake config nor a pkg-config file, so a cross build that finds no
# config locates the two libraries itself and wraps them in imported targets
# named as the config names them.
find_package(OpenCV 4 QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc)
endif()

# Debian splits the headers: the common opencv4 directory, and an
# architecture-specific one holding opencv2/cvconfig.h.
find_path(ZORVSE_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_path(ZORVSE_OPENCV_ARCH_INCLUDE_DIR opencv2/cvconfig.h
  PATH_SUFFIXES ${CMAKE_LIBRARY_ARCHITECTURE}/opencv4 opencv4 REQUIRED)
set(OpenCV_INCLUDE_DIRS ${ZORVSE_OPENCV_INCLUDE_DIR} ${ZORVSE_OPENCV_ARCH_INCLUDE_DIR})
list(REMOVE_DUPLICATES OpenCV_INCLUDE_DIRS)

set(OpenCV_LIBS "")
foreach(module core imgproc)
  find_library(ZORVSE_OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  if(NOT TARGET opencv_${module})
    add_library(opencv_${module} SHARED IMPORTED)
    set_target_properties(opencv_${module} PROPERTIES
      IMPORTED_LOCATION ${ZORVSE_OPENCV_${module}_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIRS}")
  endif()
  list(APPEND OpenCV_LIBS opencv_${module})
endforeach()
set(OpenCV_FOUND TRUE)
set(OpenCV_VERSION_MAJOR 4)
message(STATUS "OpenCV (cross build): ${ZORVSE_OPENCV_core_LIBRARY} ${ZORVSE_OPENCV_imgproc_LIBRARY}")
