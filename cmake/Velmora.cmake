# Shared helpers for the per-folder libraries.

# velmora_library(<target> DEPS <targets...>)
# Every .cpp/.h directly in the calling folder and its non-test subfolders
# becomes part of the library; tests/ and testing/ are left to their own targets.
function(velmora_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/(tests|testing|benchmarks)/")
  # A folder whose first files have not landed yet still names its place in the order.
  if(NOT sources)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} ${VELMORA_LIBRARY_KIND} ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# velmora_tests(DEPS <targets...> [GUI])
# One test program per tests/*Test.cpp file, each registered with CTest.
function(velmora_tests)
  if(NOT VELMORA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(FILTER helpers EXCLUDE REGEX "Test\\.cpp$")
  if(ARG_GUI)
    set(main_lib VelmoraTestMainGui)
  else()
    set(main_lib VelmoraTestMainCore)
  endif()
  # The folder's shared test helpers are compiled once, not once per test program; an object
  # library keeps their self-registering parts (gtest environments) in every program.
  set(helper_lib "")
  if(helpers)
    set(helper_lib ${folder}_TestHelpers)
    add_library(${helper_lib} OBJECT ${helpers})
    target_link_libraries(${helper_lib} PUBLIC ${ARG_DEPS} VelmoraTestSupport GTest::gtest GTest::gmock)
    target_include_directories(${helper_lib} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(${helper_lib} PRIVATE VELMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  endif()
  foreach(test_source ${tests})
    get_filename_component(name ${test_source} NAME_WE)
    set(target ${folder}_${name})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE ${helper_lib} ${ARG_DEPS} ${main_lib} VelmoraTestSupport GTest::gtest GTest::gmock)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(${target} PRIVATE VELMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# velmora_benchmarks(DEPS <targets...>): one program per benchmarks/*Benchmark.cpp.
function(velmora_benchmarks)
  if(NOT VELMORA_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/*Benchmark.cpp)
  foreach(bench_source ${benches})
    get_filename_component(name ${bench_source} NAME_WE)
    add_executable(${folder}_${name} ${bench_source})
    target_link_libraries(${folder}_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    target_compile_definitions(${folder}_${name} PRIVATE VELMORA_BENCH_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/data")
  endforeach()
endfunction()

# velmora_shared_gallery(<name> DEPS <targets...>): the program velmora-<name>-gallery, which renders the
# folder's screens (its tests/gallery/*.cpp) in every state to PNG files on the ranking gallery's runner.
# Nothing when tests are off or the folder has no gallery files yet.
function(velmora_shared_gallery name)
  if(NOT VELMORA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gallery/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(runner ${PROJECT_SOURCE_DIR}/src/Views/Rankings/tests)
  add_executable(velmora-${name}-gallery ${sources} ${runner}/gallery/RankingsGalleryMain.cpp)
  target_link_libraries(velmora-${name}-gallery PRIVATE ${ARG_DEPS} VelmoraViewsRankings VelmoraViewsTestWorkspace
                        VelmoraTestSupport VelmoraFakeAppStore)
  target_include_directories(velmora-${name}-gallery PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${runner}/gallery ${runner})
endfunction()

# velmora_layering_check(): every build (and the Layering test) checks that no library includes a
# header of a library above it and that nothing below Views includes Qt Widgets
# (cmake/CheckLayering.cmake lists any breach and fails).
function(velmora_layering_check)
  set(widgets_dir "")
  foreach(dir ${Qt6Widgets_INCLUDE_DIRS})
    if(dir MATCHES "/QtWidgets$")
      set(widgets_dir ${dir})
    endif()
  endforeach()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp
       ${PROJECT_SOURCE_DIR}/mcp-helper/*.h ${PROJECT_SOURCE_DIR}/mcp-helper/*.cpp)
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake)
  set(stamp ${PROJECT_BINARY_DIR}/layering.stamp)
  set(check ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWIDGETS_DIR=${widgets_dir})
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${check} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${inputs} ${script}
    COMMENT "Checking the include direction between Velmora's libraries"
    VERBATIM)
  add_custom_target(VelmoraLayering ALL DEPENDS ${stamp})
  if(VELMORA_BUILD_TESTS)
    add_test(NAME Layering COMMAND ${check} -P ${script})
  endif()
endfunction()
