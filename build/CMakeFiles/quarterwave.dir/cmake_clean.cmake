file(REMOVE_RECURSE
  "CMakeFiles/quarterwave.dir/src/dialogue.cpp.o"
  "CMakeFiles/quarterwave.dir/src/dialogue.cpp.o.d"
  "quarterwave"
  "quarterwave.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quarterwave.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
