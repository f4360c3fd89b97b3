# The transcript table as JSON (see transcript_write_json), for a reader
# outside a configured build, such as a release's check of its page:
#
#   cmake -DOUT=transcripts.json -P tests/write_transcripts_json.cmake
if(NOT OUT)
  message(FATAL_ERROR "usage: cmake -DOUT=transcripts.json -P write_transcripts_json.cmake")
endif()
cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/transcript_table.cmake")
transcript_read_table()
transcript_write_json("${OUT}")
