# Fails the build when a name in the Asyncify remove-list is not a function
# of the build: a renamed or inlined function would silently be instrumented
# again. SYMBOLS is the link's symbol map, index:name a line, with the
# characters a wasm name may not hold written \XX in hex.
file(STRINGS ${SYMBOLS} symbols)
list(TRANSFORM symbols REPLACE "^[0-9]+:" "")
file(STRINGS ${LIST} names)
set(missing)
foreach(name IN LISTS names)
  set(escaped "${name}")
  foreach(pair "(;28" ");29" " ;20" ",;2c")
    list(GET pair 0 char)
    list(GET pair 1 code)
    string(REPLACE "${char}" "\\${code}" escaped "${escaped}")
  endforeach()
  list(FIND symbols "${escaped}" at)
  if(at EQUAL -1)
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "asyncify_remove.txt names functions the build does not have:\n  ${text}")
endif()
