// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick
import QtQuick.Controls.Universal

// The viewers' highlight colours under the Universal style, from its accent colour.
QtObject {
    property SystemPalette palette: SystemPalette { }

    function withAlpha(color, alpha) {
        return Qt.hsla(color.hslHue, color.hslSaturation, color.hslLightness, alpha)
    }

    property color selectionColor: withAlpha(palette.highlight, 0.5)
    property color pageSearchResultsColor: withAlpha(Qt.lighter(Universal.accent, 1.5), 0.5)
    property color currentSearchResultStrokeColor: Universal.accent
    property real currentSearchResultStrokeWidth: 2
}
