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
