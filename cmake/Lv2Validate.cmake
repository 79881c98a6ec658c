# Checks the built LV2 bundle's TTL files against LV2's installed schema with lv2_validate
# (Debian's lv2-dev; it runs sord_validate from sordi). Fails on any error or warning.
#   cmake -DBUNDLE_DIR=<bundle> -DWORK_DIR=<scratch folder> -P Lv2Validate.cmake
# lv2_validate passes its arguments on unquoted, so the files are validated from a copy in a folder
# whose path has no spaces.

cmake_minimum_required(VERSION 3.22)

find_program(lv2Validate lv2_validate)
if(NOT lv2Validate)
    message(FATAL_ERROR "lv2_validate is missing (scripts/install-deps.sh installs lv2-dev and sordi)")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(GLOB ttlFiles "${BUNDLE_DIR}/*.ttl")
file(COPY ${ttlFiles} DESTINATION "${WORK_DIR}")
file(GLOB copies "${WORK_DIR}/*.ttl")
execute_process(COMMAND "${lv2Validate}" ${copies} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
# Schema files that Debian does not ship are reported as skipped; the rest is the verdict.
string(REGEX REPLACE "Skipping file [^\n]*\n" "" report "${output}")
message("${report}")
if(NOT result EQUAL 0 OR NOT report MATCHES "Found 0 errors" OR report MATCHES "error:|warning")
    message(FATAL_ERROR "lv2_validate found problems in ${BUNDLE_DIR}")
endif()
