file(REMOVE_RECURSE
  "CMakeFiles/quarterwave_core.dir/src/dimensions.cpp.o"
  "CMakeFiles/quarterwave_core.dir/src/dimensions.cpp.o.d"
  "CMakeFiles/quarterwave_core.dir/src/float_text.cpp.o"
  "CMakeFiles/quarterwave_core.dir/src/float_text.cpp.o.d"
  "libquarterwave_core.a"
  "libquarterwave_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quarterwave_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
