# pinemarsh_add_setup(<target> MANIFEST <file> OUTPUT <file>
#                     [DEPENDS <targets or files>...] [SEARCH <dirs>...]
#                     [EXCLUDE_FROM_ALL])
#
# Adds <target>, which runs `mksetup build` to make the setup program OUTPUT
# (relative to the current binary dir) from MANIFEST (relative to the current
# source dir). The manifest's sources are looked up beside it, then in each
# SEARCH dir, then in the output folder of each DEPENDS target, so that a
# program built by this project is found where it is built. The setup is
# made again when the manifest, the stub or anything in DEPENDS changes: name
# there the files the manifest takes that the project does not build. The
# target is part of the default build unless EXCLUDE_FROM_ALL is given.
function(pinemarsh_add_setup target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL" "MANIFEST;OUTPUT" "DEPENDS;SEARCH")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "pinemarsh_add_setup(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT arg_MANIFEST OR NOT arg_OUTPUT)
        message(FATAL_ERROR "pinemarsh_add_setup(${target}): MANIFEST and OUTPUT are required")
    endif()
    get_filename_component(manifest "${arg_MANIFEST}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")

    set(search)
    foreach(dir IN LISTS arg_SEARCH)
        get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND search --search "${dir}")
    endforeach()
    set(depends)
    foreach(dependency IN LISTS arg_DEPENDS)
        if(TARGET "${dependency}")
            get_target_property(type "${dependency}" TYPE)
            if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
                list(APPEND search --search "$<TARGET_FILE_DIR:${dependency}>")
                list(APPEND depends "$<TARGET_FILE:${dependency}>")
            endif()
            list(APPEND depends "${dependency}")
        else()
            get_filename_component(dependency "${dependency}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
            list(APPEND depends "${dependency}")
        endif()
    endforeach()

    add_custom_command(OUTPUT "${output}"
        COMMAND PinemarshSetup::mksetup build "${manifest}" -o "${output}" ${search}
            --stub "${PINEMARSH_SETUP_STUB}"
        DEPENDS "${manifest}" "${PINEMARSH_SETUP_STUB}" "$<TARGET_FILE:PinemarshSetup::mksetup>" ${depends}
        COMMENT "Building setup program ${arg_OUTPUT}"
        VERBATIM)
    if(arg_EXCLUDE_FROM_ALL)
        add_custom_target(${target} DEPENDS "${output}")
    else()
        add_custom_target(${target} ALL DEPENDS "${output}")
    endif()
endfunction()
