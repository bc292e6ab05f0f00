# One short call per deliverable: vesk_add_library, vesk_add_plugin, vesk_add_test.
include(GenerateExportHeader)
include(CMakeParseArguments)

# vesk_add_library(<name> SOURCES ... [LINKS ...] [PRIVATE_LINKS ...] [STATIC])
# A shared library named exactly as its deliverable. Its export macro is
# <NAME>_EXPORT from the generated header "<name>_export.h".
function(vesk_add_library name)
    cmake_parse_arguments(ARG "STATIC" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
    if(ARG_STATIC)
        add_library(${name} STATIC ${ARG_SOURCES})
    else()
        add_library(${name} SHARED ${ARG_SOURCES})
    endif()
    string(TOUPPER ${name} upper)
    generate_export_header(${name}
        EXPORT_MACRO_NAME ${upper}_EXPORT
        EXPORT_FILE_NAME ${VESK_INCLUDE_DIR}/${name}_export.h)
    if(ARG_STATIC)
        target_compile_definitions(${name} PUBLIC ${upper}_STATIC_DEFINE)
    endif()
    target_include_directories(${name} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
        $<BUILD_INTERFACE:${VESK_INCLUDE_DIR}>)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    set_target_properties(${name} PROPERTIES
        INSTALL_RPATH "$ORIGIN"
        BUILD_RPATH "$ORIGIN")
endfunction()

# vesk_add_plugin(<name> SOURCES ... [LINKS ...] [OUTPUT_DIRECTORY dir])
# A plug-in library "<name>.jvx", unloadable for real by dlclose.
function(vesk_add_plugin name)
    cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;LINKS" ${ARGN})
    if(NOT ARG_OUTPUT_DIRECTORY)
        set(ARG_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/plugins)
        # The program's own plug-ins, for the tests that load them all.
        set_property(GLOBAL APPEND PROPERTY VESK_PROGRAM_PLUGINS ${name})
    endif()
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${VESK_INCLUDE_DIR})
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
    file(RELATIVE_PATH rel ${ARG_OUTPUT_DIRECTORY} ${CMAKE_BINARY_DIR}/lib)
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".jvx"
        LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
        BUILD_RPATH "$ORIGIN/${rel}"
        INSTALL_RPATH "$ORIGIN/${rel}")
endfunction()

# Test and benchmark programs take the precompiled Qt headers of the test build, once
# tests/ has made them (VESK_SHARED_HEADERS).
function(vesk_use_shared_headers target)
    if(VESK_SHARED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${VESK_SHARED_HEADERS})
        # moc's output for the test itself is mostly empty: loading the header would cost
        # more than it saves.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# A product source compiled into a test or benchmark program keeps the product's
# optimisation (test code may be built without it, see VESK_TEST_CODE_OPTIONS).
function(vesk_keep_product_optimisation target)
    if(NOT VESK_TEST_CODE_OPTIONS)
        return()
    endif()
    foreach(source ${ARGN})
        get_filename_component(path ${source} ABSOLUTE)
        if(path MATCHES "^${PROJECT_SOURCE_DIR}/src/")
            # Built apart from the test code's precompiled headers, whose options differ.
            set_source_files_properties(${path} PROPERTIES
                COMPILE_OPTIONS ${VESK_PRODUCT_OPTIMISATION} SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()

# vesk_add_executable(<name> SOURCES ... [LINKS ...])
function(vesk_add_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    vesk_use_shared_headers(${name})
    vesk_keep_product_optimisation(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES
        BUILD_RPATH "$ORIGIN/../lib"
        INSTALL_RPATH "$ORIGIN/../lib")
endfunction()

# vesk_add_test(<name> SOURCES ... [LINKS ...])
# A QtTest executable "tst_<name>" registered with CTest. Every test runs offscreen,
# in its own temporary data root (see tests/kit), under the sanitizers' options.
function(vesk_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS;LABELS" ${ARGN})
    set(target tst_${name})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt5::Test vesk_testkit ${ARG_LINKS})
    vesk_use_shared_headers(${target})
    vesk_keep_product_optimisation(${target} ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        BUILD_RPATH "${CMAKE_BINARY_DIR}/lib")
    add_test(NAME ${name} COMMAND ${target})
    # Time-outs leave room for a loaded machine (CI may run on two busy cores, where a test
    # takes several times as long as alone): a test that hangs is still ended, later.
    # QtTest ends a single test function at half the program's limit, so that a function
    # that hangs is ended, and named, before CTest ends the program without a word of it.
    # The default gives each function the 300 s a whole program had: some programs spend
    # most of their time in one function.
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    math(EXPR functionTimeout "${ARG_TIMEOUT} * 1000 / 2")
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${functionTimeout};QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${VESK_LSAN_SUPPRESSIONS}:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
