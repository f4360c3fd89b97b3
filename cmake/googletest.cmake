# GoogleTest for this build's compiler and flags. Debian's libgtest-dev holds
# the host's libraries only, so a cross build (or a -m32 one) builds
# GoogleTest from the sources Debian installs in /usr/src/googletest, as part
# of this build: it takes the toolchain file, the compiler and the flags as
# they are, and only the tests link it.

option(QUARTERWAVE_GTEST_FROM_SOURCE
       "Build GoogleTest from /usr/src/googletest for this build's compiler and flags"
       ${CMAKE_CROSSCOMPILING})
if(NOT QUARTERWAVE_GTEST_FROM_SOURCE)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  return()
endif()

set(QUARTERWAVE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS "${QUARTERWAVE_GTEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR
    "no GoogleTest sources in ${QUARTERWAVE_GTEST_SOURCE}: install Debian's googletest")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# A target without threads (WASI) gets GoogleTest without them.
find_package(Threads QUIET)
if(NOT Threads_FOUND)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory("${QUARTERWAVE_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
include(GoogleTest)
