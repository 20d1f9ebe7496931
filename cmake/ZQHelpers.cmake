# Shared CMake helpers: the version stamp of executables and the unit-test registration.

set(ZQ_VERSION_NOTE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionNote.cpp.in)

# zq_stamp_version(TARGET [VERSION a.b.c.d]): stamps the project version, or the one given, into TARGET as
# an ELF note that the program reads back as its file version.
function(zq_stamp_version TARGET)
    cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
    if(NOT ARG_VERSION)
        set(ARG_VERSION ${PROJECT_VERSION})
    endif()
    string(REPLACE "." ";" parts ${ARG_VERSION})
    list(GET parts 0 ZQ_VERSION_MAJOR)
    list(GET parts 1 ZQ_VERSION_MINOR)
    list(GET parts 2 ZQ_VERSION_RELEASE)
    list(GET parts 3 ZQ_VERSION_BUILD)
    set(note ${CMAKE_BINARY_DIR}/generated/VersionNote-${ARG_VERSION}.cpp)
    configure_file(${ZQ_VERSION_NOTE_TEMPLATE} ${note} @ONLY)
    target_sources(${TARGET} PRIVATE ${note})
    target_include_directories(${TARGET} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# No test reaches the desktop's session bus, and so no test touches the user's keyring (the tests of the
# keyring bring a bus of their own); the user's settings of the tests stay in the build folder.
set(ZQ_TEST_NO_SESSION_BUS "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zq-test-no-bus")

# add_unit_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 LABELS l1 l2): one QtTest executable registered with
# CTest under its labels (unit: nothing outside the process; gui: widgets; server: a zqserver; process: other
# programs or servers started for it),
# stamped with the project version like the program, run offscreen so that widget tests need no display.
# The embedded browser's sandbox is off for tests, which may run as root (where Chromium refuses it); they
# find its plugin beside the program they test. They run under the C locale, so that a text that follows the
# system's language instead of the program's German shows as English. WRAPPER names a script that runs the test in an environment
# of its own (a display, a D-Bus session).
function(add_unit_test NAME)
    cmake_parse_arguments(ARG "" "WRAPPER" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_LABELS)
        message(FATAL_ERROR "${NAME}: give its LABELS (unit, gui, server, process)")
    endif()
    add_executable(${NAME} ${ARG_SOURCES})
    target_link_libraries(${NAME} PRIVATE Qt6::Test ${ARG_LIBS})
    zq_stamp_version(${NAME})
    target_compile_definitions(${NAME} PRIVATE
        PROJECT_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} PROJECT_VERSION_MINOR=${PROJECT_VERSION_MINOR}
        PROJECT_VERSION_PATCH=${PROJECT_VERSION_PATCH} PROJECT_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})
    add_test(NAME ${NAME} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${NAME}>)
    set_tests_properties(${NAME} PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;ZQ_NEWSBROWSER_DIR=${CMAKE_BINARY_DIR}/app;${ZQ_TEST_NO_SESSION_BUS};XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
        LABELS "${ARG_LABELS}"
        TIMEOUT 300)
endfunction()

# zq_add_library(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2): a static library of the tree; its headers are
# included from the top of the tree ("platform/data/DataTable.h").
function(zq_add_library NAME)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${NAME} STATIC ${ARG_SOURCES})
    target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC ${ARG_LIBS})
endfunction()

# zq_trusted_default(VAR FILE): the default of a key or authority the build embeds: FILE (the stand-in's
# demo one) for builds other than Release, nothing for a Release build, which trusts only what is named.
function(zq_trusted_default VAR FILE)
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        set(${VAR} "" PARENT_SCOPE)
    else()
        set(${VAR} "${FILE}" PARENT_SCOPE)
    endif()
endfunction()
