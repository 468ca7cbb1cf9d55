# Where the package puts things, relative to its root "/". The program folder keeps the
# build's layout (programs, StartFiles/, Manual/, examples/ side by side), because the
# programs find those beside themselves; the project's libraries go into its lib/.
set(QVR_INSTALL_PROGRAM_DIR opt/quorvane)
set(QVR_INSTALL_LIB_DIR ${QVR_INSTALL_PROGRAM_DIR}/lib)
set(QVR_INSTALL_BIN_DIR usr/bin)
set(QVR_INSTALL_SHARE_DIR usr/share)

# Installs a program into the program folder, finding the project's libraries in its lib/,
# and (unless NO_PATH_LINK) a link to it in usr/bin so that it runs by its name. Each
# program's own CMakeLists calls it once; the package then holds it.
function(qvr_install_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PATH_LINK" "" "")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/lib")
    install(TARGETS ${target} RUNTIME DESTINATION ${QVR_INSTALL_PROGRAM_DIR})
    if(NOT arg_NO_PATH_LINK)
        get_target_property(name ${target} OUTPUT_NAME)
        if(NOT name)
            set(name ${target})
        endif()
        set(link ${CMAKE_BINARY_DIR}/path-links/${name})
        file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/path-links)
        file(CREATE_LINK /${QVR_INSTALL_PROGRAM_DIR}/${name} ${link} SYMBOLIC)
        install(FILES ${link} DESTINATION ${QVR_INSTALL_BIN_DIR})
    endif()
endfunction()

# The project's shared libraries: every SHARED library target outside tests/ and bench/.
function(qvr_collect_shared_libraries dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "SHARED_LIBRARY")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        if(NOT sub MATCHES "/(tests|bench)$")
            qvr_collect_shared_libraries(${sub} more)
            list(APPEND found ${more})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
