# Copyright (C) 2026 The Vellix developers
# SPDX-License-Identifier: BSD-3-Clause

# The docs_complete test: Doxygen on the C++ reference with warnings as errors, then the QML
# reference against the module. Run with -DDOXYGEN=... -DDOXYFILE=... -DQML_CHECK=<command;args>.
execute_process(COMMAND "${DOXYGEN}" "${DOXYFILE}" RESULT_VARIABLE doxygen_result)
execute_process(COMMAND ${QML_CHECK} RESULT_VARIABLE qml_result)
if(NOT doxygen_result EQUAL 0 OR NOT qml_result EQUAL 0)
    message(FATAL_ERROR "the reference is incomplete: see the findings above")
endif()
