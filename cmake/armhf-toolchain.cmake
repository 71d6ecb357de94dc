# Cross build for 32-bit ARM Linux (armhf) with Debian's cross toolchain
# (crossbuild-essential-armhf) and the multiarch armhf packages installed
# beside the native ones (scripts/setup-deps armhf). Programs run under
# qemu-arm: add_test() prefixes the emulator to the test executables.
#
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# GCC notes on every std::vector of small structs that their parameter
# passing changed in GCC 7.1; everything here is built by one compiler.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# The toolchain's own sysroot, and / for the multiarch packages
# (/usr/lib/arm-linux-gnueabihf, /usr/include/arm-linux-gnueabihf).
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The armhf libraries pull in further armhf libraries; the linker must look
# for those in the multiarch directory too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,/usr/lib/arm-linux-gnueabihf")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,/usr/lib/arm-linux-gnueabihf")

# No -L: pointing qemu at the cross toolchain's sysroot makes threaded
# programs load two C libraries and crash. The multiarch loader and
# libraries under /lib/arm-linux-gnueabihf are found without it.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
