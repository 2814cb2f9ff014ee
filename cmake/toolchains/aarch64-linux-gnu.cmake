# Cross build for 64-bit Arm Linux from an x86-64 Debian (12, or 11 in the release build's root):
#   apt-get install g++-aarch64-linux-gnu qemu-user
#   dpkg --add-architecture arm64, and the build's libraries as :arm64 (scripts/setup.sh --arm64)
#
#   cmake --preset release-arm64   (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(_dod_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${_dod_triple}-gcc)
set(CMAKE_CXX_COMPILER ${_dod_triple}-g++)

# Debian's multiarch layout: the :arm64 libraries and their .pc files sit beside the amd64 ones.
# The cross pkg-config looks only in the arm64 folders.
set(PKG_CONFIG_EXECUTABLE ${_dod_triple}-pkg-config CACHE FILEPATH "pkg-config for the target")
set(CMAKE_LIBRARY_ARCHITECTURE ${_dod_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The build runs some of its own arm64 programs: the VST3 manifest step and the renderer's
# manual-page generator. ctest runs the tests through it too. They run on the :arm64 C and C++
# runtimes (libc6:arm64, libstdc++6:arm64), never with "-L /usr/aarch64-linux-gnu": that would
# take the cross package's dynamic loader with the :arm64 libc.so.6, two builds of glibc that
# share private structures, and the first thread a program starts can spin forever.
find_program(DOD_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${DOD_QEMU_AARCH64}")
