# CMake 3.25 knows no WASI system: a WASI program is one .wasm module, linked
# statically by wasm-ld, with no shared libraries and no rpath.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX ".wasm")
set(CMAKE_STATIC_LIBRARY_PREFIX "lib")
set(CMAKE_STATIC_LIBRARY_SUFFIX ".a")
set(CMAKE_FIND_LIBRARY_PREFIXES "lib")
set(CMAKE_FIND_LIBRARY_SUFFIXES ".a")
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
# WebAssembly without its exception-handling proposal has no exceptions, and
# Debian's libc++ for wasm32 is built without them (where it would throw, it
# aborts): every C++ object is compiled without, after whatever flags a
# project gives (GoogleTest asks for -fexceptions).
set(CMAKE_CXX_COMPILE_OBJECT
    "<CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -fno-exceptions -o <OBJECT> -c <SOURCE>")
