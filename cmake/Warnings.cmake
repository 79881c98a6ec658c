# Project sources build with -Wall -Wextra. The flags go on our own source files only: the JUCE
# module sources compiled into the same targets are not ours to fix.
function(sorvane_add_warnings)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
endfunction()
