# Where the package puts things, relative to its root "/". The program folder keeps the
# build's layout (programs, StartFiles/, Manual/, examples/ side by side), because the
# programs find those beside themselves; the project's libraries go into its lib/.
set(QVR_INSTALL_PROGRAM_DIR opt/quorvane)
set(QVR_INSTALL_LIB_DIR ${QVR_INSTALL_PROGRAM_DIR}/lib)
set(QVR_INSTALL_BIN_DIR usr/bin)
set(QVR_INSTALL_SHARE_DIR usr/share)

# Installs a program into the program folder, finding the project's libraries in its lib/,
# and (unless NO_PATH_LINK) a link to it in usr/bin so that it runs by its name. A
# program's own CMakeLists may call it; packaging/ calls it for every program of programs/
# that did not, so a new program is packaged without more ado.
function(qvr_install_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PATH_LINK" "" "")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/lib" QVR_INSTALLED TRUE)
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

# The targets of one type (SHARED_LIBRARY, EXECUTABLE) under a folder, leaving out tests/
# and bench/.
function(qvr_collect_targets dir type out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(target_type ${target} TYPE)
        if(target_type STREQUAL type)
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        if(NOT sub MATCHES "/(tests|bench)$")
            qvr_collect_targets(${sub} ${type} more)
            list(APPEND found ${more})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
