# Concatenates the source files of one script bundle.
#   cmake -DOUT=<file> -DNAME=<bundle> -DSOURCE_DIR=<src> -DFILES=<a|b|...> -P concat.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(_text "/* Loomstead Pro editor, bundle ${NAME}. Generated from editor/src; do not edit. */\n")
foreach(_f ${FILES})
  file(READ ${SOURCE_DIR}/${_f} _part)
  string(APPEND _text "\n/* ---- ${_f} ---- */\n" "${_part}")
endforeach()
file(WRITE ${OUT}.tmp "${_text}")
file(RENAME ${OUT}.tmp ${OUT})
