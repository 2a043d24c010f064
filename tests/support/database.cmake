# TestDatabase: a fresh embedded database per test, a copy of a database that
# tramonda-createdb builds from db/ whenever those files change (a copy takes
# milliseconds; creating the schema anew takes about 150 ms).
set(test_db_dir ${CMAKE_CURRENT_BINARY_DIR}/database)
file(GLOB test_db_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/db/pictures/*)
foreach(content schema demo)
  if(content STREQUAL demo)
    set(demo_flag --demo)
  else()
    set(demo_flag)
  endif()
  add_custom_command(
    OUTPUT ${test_db_dir}/${content}.fdb
    COMMAND ${CMAKE_COMMAND} -E make_directory ${test_db_dir}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${test_db_dir}/${content}.fdb
    COMMAND tramonda-createdb ${demo_flag} ${test_db_dir}/${content}.fdb
    DEPENDS tramonda-createdb ${PROJECT_SOURCE_DIR}/db/schema.sql ${PROJECT_SOURCE_DIR}/db/demo.txt
            ${test_db_pictures}
    COMMENT "Building the ${content} database for the tests"
    VERBATIM)
endforeach()
add_custom_target(tramonda_test_database_files
                  DEPENDS ${test_db_dir}/schema.fdb ${test_db_dir}/demo.fdb)

add_library(tramonda_test_database STATIC ${CMAKE_CURRENT_SOURCE_DIR}/database/test_database.cpp)
target_compile_definitions(tramonda_test_database PRIVATE TRAMONDA_TEST_DB_DIR="${test_db_dir}")
target_link_libraries(tramonda_test_database PUBLIC tramonda_data)
add_dependencies(tramonda_test_database tramonda_test_database_files)
