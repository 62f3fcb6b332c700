# Copyright (C) 2026 The Vellix developers
# SPDX-License-Identifier: BSD-3-Clause

# Finds the PDFium engine library.
#
# By default this is libpdfiumlo.so from Debian's libreoffice-core-nogui, which
# ships neither headers nor a SONAME; the project declares the engine interface
# itself. Any other PDFium build can be used instead:
#   -DVELLIX_PDFIUM_LIBRARY=/path/to/libpdfium.so
#
# Defines the imported target Pdfium::Pdfium and Pdfium_LIBRARY_DIR (for rpaths).

set(VELLIX_PDFIUM_LIBRARY "" CACHE FILEPATH "PDFium shared library to use (default: LibreOffice's libpdfiumlo.so)")

set(_pdfium_library "${VELLIX_PDFIUM_LIBRARY}")
if(NOT _pdfium_library)
    find_program(_pdfium_dpkg dpkg-query)
    if(_pdfium_dpkg)
        execute_process(COMMAND "${_pdfium_dpkg}" -L libreoffice-core-nogui
                        OUTPUT_VARIABLE _pdfium_listing ERROR_QUIET RESULT_VARIABLE _pdfium_rc)
        if(_pdfium_rc EQUAL 0)
            string(REGEX MATCH "[^\n]*/libpdfiumlo\\.so" _pdfium_library "${_pdfium_listing}")
        endif()
    endif()
    if(NOT _pdfium_library OR NOT EXISTS "${_pdfium_library}")
        find_library(_pdfium_found NAMES pdfiumlo pdfium
                     PATHS /usr/lib/libreoffice/program /usr/lib64/libreoffice/program)
        set(_pdfium_library "${_pdfium_found}")
    endif()
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Pdfium REQUIRED_VARS _pdfium_library)

if(Pdfium_FOUND AND NOT TARGET Pdfium::Pdfium)
    get_filename_component(Pdfium_LIBRARY_DIR "${_pdfium_library}" DIRECTORY)
    set(Pdfium_LIBRARY "${_pdfium_library}")
    add_library(Pdfium::Pdfium SHARED IMPORTED)
    # Without a SONAME the linker would record the full path; link by name so
    # the rpath decides where the engine is found.
    set_target_properties(Pdfium::Pdfium PROPERTIES
        IMPORTED_LOCATION "${_pdfium_library}"
        IMPORTED_NO_SONAME TRUE)
    message(STATUS "PDFium engine: ${_pdfium_library}")
endif()
