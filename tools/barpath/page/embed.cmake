# Turns the page template (page.html, page.css, page.js and the page_*.js scripts it sets in) into
# a C++ header of raw string literals, so that barpath carries the page inside itself and writes it
# with no other files.
# Run as: cmake -DPAGE_DIR=<dir> -DOUT=<header> -P embed.cmake
set(text "// Generated from tools/barpath/page by embed.cmake: do not edit.\n#pragma once\n\nnamespace barpath {\n")
foreach(part html css js)
  file(READ ${PAGE_DIR}/page.${part} body)
  string(FIND "${body}" ")nlbarpage\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "page.${part} holds the raw-string delimiter )nlbarpage\"")
  endif()
  string(TOUPPER ${part} upper)
  string(SUBSTRING ${upper} 0 1 head)
  string(SUBSTRING ${part} 1 -1 tail)
  string(APPEND text "inline constexpr const char* kPage${head}${tail} = R\"nlbarpage(${body})nlbarpage\";\n")
endforeach()
# The scripts of the page's parts, files of their own: the plot helpers, the runs, the path's
# quantities, the path and convergence panels, the bar panel and the structure view.
foreach(part Plot Runs Quantities Path Conv Bar Truss)
  string(TOLOWER ${part} lower)
  file(READ ${PAGE_DIR}/page_${lower}.js body)
  string(FIND "${body}" ")nlbarpage\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "page_${lower}.js holds the raw-string delimiter )nlbarpage\"")
  endif()
  string(APPEND text "inline constexpr const char* kPage${part}Js = R\"nlbarpage(${body})nlbarpage\";\n")
endforeach()
string(APPEND text "\n}  // namespace barpath\n")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
