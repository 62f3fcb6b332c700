// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick
import QtQuick.Controls.Material

// The viewers' highlight colours under the Material style, from its accent colour.
QtObject {
    property SystemPalette palette: SystemPalette { }

    function withAlpha(color, alpha) {
        return Qt.hsla(color.hslHue, color.hslSaturation, color.hslLightness, alpha)
    }

    property color selectionColor: withAlpha(palette.highlight, 0.5)
    property color pageSearchResultsColor: withAlpha(Qt.lighter(Material.accentColor, 1.5), 0.5)
    property color currentSearchResultStrokeColor: Material.accentColor
    property real currentSearchResultStrokeWidth: 2
}
