// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick

// Colours and line width of the viewers' selection and search highlights. The
// +Material and +Universal variants take them from the Controls style in use.
QtObject {
    property SystemPalette palette: SystemPalette { }

    function withAlpha(color, alpha) {
        return Qt.hsla(color.hslHue, color.hslSaturation, color.hslLightness, alpha)
    }

    property color selectionColor: withAlpha(palette.highlight, 0.5)
    property color pageSearchResultsColor: "#80B0C4DE"
    property color currentSearchResultStrokeColor: "cyan"
    property real currentSearchResultStrokeWidth: 2
}
