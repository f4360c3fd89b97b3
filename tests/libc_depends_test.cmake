# The Depends floor read from `readelf -VW` text: the highest GLIBC version
# of the version-needs section, compared part by part.
#
#   cmake -P tests/libc_depends_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/libc_depends.cmake")

set(header "Version needs section '.gnu.version_r' contains 1 entry:
 Addr: 0x0000000000000498  Offset: 0x000498  Link: 7 (.dynstr)
  000000: Version: 1  File: libc.so.6  Cnt: 3")

# check(<name> <expected floor> <readelf text>)
function(check name expected text)
  quarterwave_libc_floor("${text}" got)
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${name}: got '${got}', expected '${expected}'")
  endif()
endfunction()

check("2.34 is above 2.4 and 2.2.5" 2.34 "${header}
  0x0010:   Name: GLIBC_2.4  Flags: none  Version: 4
  0x0020:   Name: GLIBC_2.34  Flags: none  Version: 3
  0x0030:   Name: GLIBC_2.2.5  Flags: none  Version: 2")
check("a three-part version above its two-part prefix" 2.3.4 "${header}
  0x0010:   Name: GLIBC_2.3  Flags: none  Version: 3
  0x0020:   Name: GLIBC_2.3.4  Flags: none  Version: 2")
check("GLIBC_PRIVATE and other libraries' versions are no floor" 2.17 "${header}
  0x0010:   Name: GLIBC_PRIVATE  Flags: none  Version: 4
  0x0020:   Name: GLIBC_2.17  Flags: none  Version: 3
  0x0030: Version: 1  File: libfoo.so.1  Cnt: 1
  0x0040:   Name: FOO_9.99  Flags: none  Version: 2")
check("the symbols section's version names are not needs" 2.4 "
Version symbols section '.gnu.version' contains 4 entries:
  000:   0 (*local*)       2 (GLIBC_2.34)    3 (GLIBC_2.4)
${header}
  0x0010:   Name: GLIBC_2.4  Flags: none  Version: 3")
check("the needs of the loader count too" 2.36 "${header}
  0x0010:   Name: GLIBC_2.34  Flags: none  Version: 3
  0x0020: Version: 1  File: ld-linux-aarch64.so.1  Cnt: 1
  0x0030:   Name: GLIBC_2.36  Flags: none  Version: 2")
check("no version needs: no floor" "" "
Dynamic section at offset 0x2dd8 contains 26 entries:")
