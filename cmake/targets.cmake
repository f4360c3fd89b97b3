# The targets table (cmake/targets.txt, whose head says what each field is).

# quarterwave_target(<field> <value>): the row whose <field> (arch, triple
# or emulator) is <value>; sets target_arch, target_triple, target_machine,
# target_elf, target_emulator, target_stride, target_uses and target_packages
# in the caller's scope, or target_arch to "" when no row has it.
function(quarterwave_target field value)
  set(fields arch triple machine elf emulator stride uses packages)
  file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/targets.txt" rows REGEX "^[^#]")
  set(target_arch "" PARENT_SCOPE)
  foreach(row IN LISTS rows)
    string(REGEX REPLACE " +" ";" row "${row}")
    list(LENGTH row count)
    if(NOT count EQUAL 8)
      message(FATAL_ERROR "cmake/targets.txt: not 8 fields: ${row}")
    endif()
    list(FIND fields "${field}" at)
    list(GET row ${at} found)
    if(found STREQUAL value)
      foreach(name IN LISTS fields)
        list(POP_FRONT row entry)
        set(target_${name} "${entry}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
endfunction()
