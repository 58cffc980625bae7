# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers. The -posix flavour is the
# one with std::thread and std::mutex, which Qt needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORDILUX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORDILUX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORDILUX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ORDILUX_MINGW}-windres)
set(CMAKE_AR ${ORDILUX_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ORDILUX_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot and the cross-built prefix only; programs
# (moc, rcc, uic, the compilers) come from the build machine.
if(NOT ORDILUX_WINDOWS_PREFIX AND DEFINED ENV{ORDILUX_WINDOWS_PREFIX})
  set(ORDILUX_WINDOWS_PREFIX $ENV{ORDILUX_WINDOWS_PREFIX})
endif()
if(NOT ORDILUX_WINDOWS_PREFIX)
  set(ORDILUX_WINDOWS_PREFIX $ENV{HOME}/.cache/ordilux-windows)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORDILUX_WINDOWS_PREFIX)
list(APPEND CMAKE_PREFIX_PATH ${ORDILUX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH /usr/${ORDILUX_MINGW} ${ORDILUX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
