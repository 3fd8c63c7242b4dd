# Unity batches: a library's or a test program's sources compiled a few at a time as one file, so the
# headers they share (the standard library, Qt, QCoro, GoogleTest) are parsed once per batch instead of once
# per file.
#
#   vorn_unity_batches(<target>)   called by vorn_library and vorn_tests when VORN_UNITY is on
#
# The batch files are written at configure time into the build folder, and only when their content changes,
# so a reconfigure does not rebuild them. They include each source by its path from the source root (an
# include directory of every target here), never by an absolute path: the compiler cache hashes a file's
# text, and an absolute path would differ in a clone in another folder, which would then miss in direct mode.
#
# A source stays out of its batch (it is compiled alone, as without batches) when it
#   - is generated, or lies outside the source root;
#   - has compile options, definitions, flags or include directories of its own (they would reach the
#     whole batch);
#   - has SKIP_UNITY_BUILD_INCLUSION set, with the reason beside it (a clash a rename would make worse).
# Every source of a batch shares one translation unit with the others: file-local names (anonymous
# namespaces, static functions, using-declarations and macros) must not clash across the files of a target.

option(VORN_UNITY "Compile each library and test program in batches of sources (unity batches)" OFF)
set(VORN_UNITY_BATCH_SIZE 0 CACHE STRING "Sources per unity batch; 0 puts each target's sources in one batch")

function(vorn_unity_batches target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(kept)
    set(batched)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
        set(alone FALSE)
        if(NOT path MATCHES "\\.cpp$" OR relative MATCHES "^\\.\\./")
            set(alone TRUE)
        else()
            foreach(property GENERATED SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS
                             COMPILE_FLAGS INCLUDE_DIRECTORIES)
                get_source_file_property(value "${path}" ${property})
                if(value)
                    set(alone TRUE)
                endif()
            endforeach()
        endif()
        if(alone)
            list(APPEND kept "${source}")
            continue()
        endif()
        list(APPEND batched "${relative}")
        # Automoc finds a class's header beside its source; with the source gone from the target, the header
        # is named instead.
        string(REGEX REPLACE "\\.cpp$" ".h" header "${path}")
        if(EXISTS "${header}")
            list(APPEND kept "${header}")
        endif()
    endforeach()

    list(LENGTH batched count)
    if(count LESS 2)
        return()
    endif()
    set(size ${VORN_UNITY_BATCH_SIZE})
    if(size LESS_EQUAL 0)
        set(size ${count})
    endif()
    # Batches of nearly equal size: 17 files in batches of 16 become 9 and 8, not 16 and 1.
    math(EXPR batches "(${count} + ${size} - 1) / ${size}")
    set(batch_files)
    set(index 0)
    foreach(batch RANGE 1 ${batches})
        math(EXPR end "${count} * ${batch} / ${batches}")
        set(content "// Made by the build (cmake/VornUnity.cmake): sources of ${target} compiled as one.\n")
        while(index LESS end)
            list(GET batched ${index} relative)
            string(APPEND content "#include \"${relative}\"\n")
            math(EXPR index "${index} + 1")
        endwhile()
        set(file "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${batch}.cpp")
        set(old "")
        if(EXISTS "${file}")
            file(READ "${file}" old)
        endif()
        if(NOT old STREQUAL content)
            file(WRITE "${file}" "${content}")
        endif()
        list(APPEND batch_files "${file}")
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

# Batches a target once its folder's CMakeLists.txt is read through, so that the properties set on its
# sources after the target was made count.
function(vorn_unity target)
    if(VORN_UNITY)
        cmake_language(EVAL CODE "cmake_language(DEFER CALL vorn_unity_batches [[${target}]])")
    endif()
endfunction()
