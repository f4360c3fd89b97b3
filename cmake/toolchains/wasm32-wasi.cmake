# WebAssembly for WASI (preview 1), with Debian's clang, wasi-libc and the
# libc++ wasm32 runtime of the LLVM version in cmake/llvm-version; tests run under
# node's own WASI:
#
#   cmake --preset wasi-test && cmake --build --preset wasi-test && ctest --preset wasi-test
#
# Debian's clang finds the WASI headers and libraries in /usr/include and
# /usr/lib under wasm32-wasi by itself. The program's module also goes into
# the web page (web/).

set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/..")

# The LLVM version is written once, in cmake/llvm-version.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../llvm-version" llvm LIMIT_COUNT 1)
find_program(WASI_CXX NAMES clang++-${llvm})
find_program(WASI_CC NAMES clang-${llvm})
if(NOT WASI_CXX OR NOT WASI_CC)
  message(FATAL_ERROR "clang++-${llvm} was not found: install Debian's clang-${llvm} and lld-${llvm}")
endif()
set(CMAKE_CXX_COMPILER "${WASI_CXX}")
set(CMAKE_C_COMPILER "${WASI_CC}")
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
# WASI has no dup or dup2, so GoogleTest (built with these flags too) leaves
# out its capture of stdout and stderr. Threads and exceptions: see
# Platform/WASI.cmake and cmake/googletest.cmake. Bulk memory (a WebAssembly
# 2.0 feature every current host has) copies and fills memory in one
# instruction, which makes the module smaller.
set(CMAKE_CXX_FLAGS_INIT "-DGTEST_HAS_STREAM_REDIRECTION=0 -mbulk-memory")
if(NOT EXISTS /usr/lib/wasm32-wasi/libc++.a)
  message(FATAL_ERROR "no libc++ for wasm32: install Debian's wasi-libc, libc++-${llvm}-dev-wasm32, "
                      "libc++abi-${llvm}-dev-wasm32 and libclang-rt-${llvm}-dev-wasm32")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(WASI_NODE NAMES node nodejs)
if(NOT WASI_NODE)
  message(FATAL_ERROR "node was not found: install Debian's nodejs to run the WASI build's tests")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${WASI_NODE};--no-warnings;${CMAKE_CURRENT_LIST_DIR}/../../web/wasi-run.mjs")

