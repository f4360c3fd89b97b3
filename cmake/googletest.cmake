# GoogleTest for this build's compiler and flags. Debian's libgtest-dev holds
# the host's libraries only, so a cross build (or a -m32 one) builds
# GoogleTest from the sources Debian installs in /usr/src/googletest, once,
# into the build tree, and finds that install with find_package.

option(QUARTERWAVE_GTEST_FROM_SOURCE
       "Build GoogleTest from /usr/src/googletest for this build's compiler and flags"
       ${CMAKE_CROSSCOMPILING})
if(NOT QUARTERWAVE_GTEST_FROM_SOURCE)
  find_package(GTest REQUIRED)
  return()
endif()

set(QUARTERWAVE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(gtest_work "${CMAKE_BINARY_DIR}/googletest")
set(gtest_prefix "${gtest_work}/install")
if(NOT EXISTS "${gtest_prefix}/lib/cmake/GTest/GTestConfig.cmake")
  if(NOT EXISTS "${QUARTERWAVE_GTEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR
      "no GoogleTest sources in ${QUARTERWAVE_GTEST_SOURCE}: install Debian's googletest")
  endif()
  set(gtest_options
    -G "${CMAKE_GENERATOR}"
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_GMOCK=OFF
    -DINSTALL_GTEST=ON
    "-DCMAKE_INSTALL_PREFIX=${gtest_prefix}"
    -DCMAKE_INSTALL_LIBDIR=lib
    "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}")
  # A target without threads (WASI) gets GoogleTest without them.
  find_package(Threads QUIET)
  if(NOT Threads_FOUND)
    list(APPEND gtest_options -Dgtest_disable_pthreads=ON)
  endif()
  if(CMAKE_TOOLCHAIN_FILE)
    # A relative toolchain path is the build folder's or the source tree's.
    get_filename_component(toolchain "${CMAKE_TOOLCHAIN_FILE}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
    if(NOT EXISTS "${toolchain}")
      get_filename_component(toolchain "${CMAKE_TOOLCHAIN_FILE}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
    endif()
    list(APPEND gtest_options "-DCMAKE_TOOLCHAIN_FILE=${toolchain}")
  else()
    list(APPEND gtest_options "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}")
  endif()
  message(STATUS "Building GoogleTest from ${QUARTERWAVE_GTEST_SOURCE} into ${gtest_work}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${QUARTERWAVE_GTEST_SOURCE}" -B "${gtest_work}/build" ${gtest_options}
    RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT failed)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" --build "${gtest_work}/build" --parallel 2 --target install
      RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  endif()
  if(failed)
    message(FATAL_ERROR "GoogleTest could not be built:\n${log}")
  endif()
endif()
# Found where it was put, not re-rooted under the target's root.
find_package(GTest REQUIRED CONFIG PATHS "${gtest_prefix}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
include(GoogleTest)
