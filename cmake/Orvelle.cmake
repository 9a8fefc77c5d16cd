# Shared compile settings for every target of the project.
add_library(orvelle_options INTERFACE)
target_compile_options(orvelle_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local
  -Wno-missing-field-initializers)
if(ORVELLE_WERROR)
  target_compile_options(orvelle_options INTERFACE -Werror)
endif()
if(ORVELLE_SANITIZE)
  target_compile_options(orvelle_options INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(orvelle_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(orvelle_options INTERFACE QT_NO_KEYWORDS _FILE_OFFSET_BITS=64)

# The hardening Debian gives its packages: the application runs as root. Qt asks for -fPIC (not
# -fPIE) in code that uses it, and Qt's own targets add it; linking that with -pie gives the same
# position-independent executable. _FORTIFY_SOURCE works only with optimisation and warns without.
# Level 3 (GCC 12 and later) also checks the calls whose buffer sizes are known only at run time:
# at level 2 the compiler proves every call of srm and diskutil safe, leaves none checked, and
# Debian's checks cannot tell those programs from unfortified ones.
include(CheckCXXCompilerFlag)
set(ORVELLE_FORTIFY_LEVEL 2)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  set(ORVELLE_FORTIFY_LEVEL 3)
endif()
target_compile_options(orvelle_options INTERFACE -fstack-protector-strong
  $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${ORVELLE_FORTIFY_LEVEL}>)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "ORVELLE_HAS${flag}" has)
  check_cxx_compiler_flag(${flag} ${has})
  if(${has})
    target_compile_options(orvelle_options INTERFACE ${flag})
  endif()
endforeach()
target_link_options(orvelle_options INTERFACE -Wl,-z,relro -Wl,-z,now
  $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)

# orvelle_library(name SOURCES... [LIBS ...])
function(orvelle_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC orvelle_options ${A_LIBS})
endfunction()

# orvelle_test(name SOURCES... [LIBS ...]): one GoogleTest executable registered with CTest.
function(orvelle_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE orvelle_options GTest::gtest GTest::gtest_main ${A_LIBS})
  target_compile_definitions(${name} PRIVATE
    ORVELLE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}"
    ORVELLE_BUILD_DIR="${CMAKE_BINARY_DIR}"
    ORVELLE_RESOURCES_DIR="${ORVELLE_RESOURCES}")
  add_test(NAME ${name} COMMAND ${name})
  # Each test program keeps its preferences in a home of its own: test programs run in parallel
  # and would otherwise change each other's erasure level.
  set(home "${CMAKE_CURRENT_BINARY_DIR}/${name}.home")
  file(MAKE_DIRECTORY "${home}")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1;HOME=${home};XDG_CONFIG_HOME=${home}/.config"
    TIMEOUT 900)
endfunction()

# orvelle_double_scale_run(name): runs a gallery test program a second time as on a high-density
# screen (device-pixel ratio 2); its screenshots go to <build>/gallery-2x.
function(orvelle_double_scale_run name)
  get_test_property(${name} ENVIRONMENT env)
  # A home of its own too: both runs may go side by side.
  string(REPLACE "${name}.home" "${name}_2x.home" env "${env}")
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/${name}_2x.home")
  add_test(NAME ${name}_2x COMMAND ${name})
  set_tests_properties(${name}_2x PROPERTIES ENVIRONMENT "${env};QT_SCALE_FACTOR=2;ORVELLE_GALLERY=gallery-2x"
                       TIMEOUT 900)
endfunction()
