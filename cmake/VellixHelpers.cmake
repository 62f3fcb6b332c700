# Copyright (C) 2026 The Vellix developers
# SPDX-License-Identifier: BSD-3-Clause

# Settings shared by the project's own libraries and plug-in.

# Qt's stricter rules: no implicit conversions between QString and 8-bit
# strings, no Q_FOREACH.
function(vellix_set_strict_definitions target)
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII
        QT_NO_CAST_TO_ASCII
        QT_NO_FOREACH
    )
endfunction()

# vellix_add_public_headers(TARGET
#     vellixfoo.h VellixFoo        # a header and the classes it declares
#     vellixglobal.h               # a header without a class
#     ${CMAKE_BINARY_DIR}/include/Vellix/vellixgenerated.h ...)
#
# Adds the public headers to the target and gives them the include forms of a Qt module,
# <Vellix/vellixfoo.h>, <Vellix/VellixFoo>, <VellixFoo> and <vellixfoo.h>, both in the build
# tree (forwarding headers under ${PROJECT_BINARY_DIR}/include/Vellix) and after install
# (everything in ${CMAKE_INSTALL_INCLUDEDIR}/Vellix). A header given by an absolute path is
# generated into that folder already. Fails when the table and the headers disagree on which
# classes there are, so that a new class cannot go without its class-name header. The global
# properties VELLIX_PUBLIC_HEADERS (names), VELLIX_PUBLIC_HEADER_FILES (paths) and
# VELLIX_PUBLIC_CLASSES collect every module's.
function(vellix_add_public_headers target)
    set(incdir "${PROJECT_BINARY_DIR}/include/Vellix")
    set(spdx "// Copyright (C) 2026 The Vellix developers\n// SPDX-License-Identifier: BSD-3-Clause\n")
    set(header "")
    set(headers)
    set(install_files)
    foreach(item IN LISTS ARGN)
        if(item MATCHES "\\.h$")
            if(IS_ABSOLUTE "${item}")
                set(header "${item}")
            else()
                set(header "${CMAKE_CURRENT_SOURCE_DIR}/${item}")
                target_sources(${target} PRIVATE "${header}")
                get_filename_component(name "${item}" NAME)
                file(CONFIGURE OUTPUT "${incdir}/${name}"
                     CONTENT "${spdx}#include \"${header}\"\n" @ONLY)
            endif()
            get_filename_component(name "${header}" NAME)
            list(APPEND headers "${header}")
            list(APPEND install_files "${header}")
            set_property(GLOBAL APPEND PROPERTY VELLIX_PUBLIC_HEADERS "${name}")
            set_property(GLOBAL APPEND PROPERTY VELLIX_PUBLIC_HEADER_FILES "${header}")
            continue()
        endif()
        if(NOT header)
            message(FATAL_ERROR "vellix_add_public_headers: class ${item} comes before any header")
        endif()
        file(STRINGS "${header}" declaration
             REGEX "^class[ \t]+([A-Z_]+_EXPORT[ \t]+)?${item}([ \t:]|$)")
        if(NOT declaration)
            message(FATAL_ERROR "${header} declares no class ${item}")
        endif()
        get_filename_component(name "${header}" NAME)
        file(CONFIGURE OUTPUT "${incdir}/${item}" CONTENT "${spdx}#include \"${name}\"\n" @ONLY)
        list(APPEND install_files "${incdir}/${item}")
        list(APPEND classes ${item})
        set_property(GLOBAL APPEND PROPERTY VELLIX_PUBLIC_CLASSES "${item}")
    endforeach()

    foreach(header IN LISTS headers)
        file(STRINGS "${header}" declarations
             REGEX "^class[ \t]+([A-Z_]+_EXPORT[ \t]+)?[A-Za-z0-9_]+([ \t]*:.*)?$")
        foreach(declaration IN LISTS declarations)
            string(REGEX REPLACE "^class[ \t]+([A-Z_]+_EXPORT[ \t]+)?([A-Za-z0-9_]+).*$" "\\2"
                   class "${declaration}")
            if(NOT class IN_LIST classes)
                message(FATAL_ERROR "${header} declares ${class}; add it to the public header table")
            endif()
        endforeach()
    endforeach()

    target_include_directories(${target} PUBLIC
        "$<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>"
        "$<BUILD_INTERFACE:${incdir}>"
        "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>"
        "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/Vellix>"
    )
    install(FILES ${install_files} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/Vellix")
endfunction()

# vellix_install_pkgconfig(NAME): configures NAME.pc.in of the current folder and installs it
# into ${CMAKE_INSTALL_LIBDIR}/pkgconfig. Its prefix is relative to the file's own folder.
function(vellix_install_pkgconfig name)
    file(RELATIVE_PATH VELLIX_PKGCONFIG_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
    string(REGEX REPLACE "/$" "" VELLIX_PKGCONFIG_TO_PREFIX "${VELLIX_PKGCONFIG_TO_PREFIX}")
    configure_file("${name}.pc.in" "${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc"
            DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endfunction()
