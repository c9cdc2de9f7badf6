# The page generator of barpath --html: the page template (page/) compiled in as text, and
# the code that fills it with runs. A library of its own, so that the tests and barpath link
# the same code; barpath links it with target_link_libraries(barpath PRIVATE
# nlbar_barpath_html).
include_guard(GLOBAL)
set(nlbar_page_dir ${CMAKE_CURRENT_LIST_DIR}/page)
set(nlbar_page_header ${PROJECT_BINARY_DIR}/generated/tools/barpath/page_template.h)
add_custom_command(
  OUTPUT ${nlbar_page_header}
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${nlbar_page_dir} -DOUT=${nlbar_page_header}
          -P ${nlbar_page_dir}/embed.cmake
  DEPENDS ${nlbar_page_dir}/page.html ${nlbar_page_dir}/page.css ${nlbar_page_dir}/page.js
          ${nlbar_page_dir}/page_plot.js ${nlbar_page_dir}/page_runs.js
          ${nlbar_page_dir}/page_quantities.js ${nlbar_page_dir}/page_path.js
          ${nlbar_page_dir}/page_conv.js ${nlbar_page_dir}/page_bar.js ${nlbar_page_dir}/page_truss.js
          ${nlbar_page_dir}/embed.cmake
  COMMENT "Embedding the page template")
add_library(nlbar_barpath_html STATIC ${CMAKE_CURRENT_LIST_DIR}/html.cpp ${nlbar_page_header})
target_include_directories(nlbar_barpath_html PUBLIC ${PROJECT_SOURCE_DIR}
                           PRIVATE ${PROJECT_BINARY_DIR}/generated)
