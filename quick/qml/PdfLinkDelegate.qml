// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick
import QtQuick.Controls

// An invisible item over one hyperlink: a pointing hand and a tooltip while hovered,
// tapped() on a tap, contextMenuRequested() on a right click or a touch long press.
// It never follows the link: the viewer that made it decides.
Item {
    id: root
    required property var link
    required property rect rectangle
    required property url url
    required property int page
    required property point location
    required property real zoom

    signal tapped(var link)
    signal contextMenuRequested(var link)

    HoverHandler {
        id: linkHH
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.tapped(root.link)
    }
    TapHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
        acceptedButtons: Qt.RightButton
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.contextMenuRequested(root.link)
    }
    TapHandler {
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: root.contextMenuRequested(root.link)
    }
    ToolTip {
        visible: linkHH.hovered
        delay: 1000
        property string destFormat: qsTr("Page %1 location %2, %3 zoom %4")
        text: root.page >= 0
              ? destFormat.arg(root.page + 1).arg(root.location.x.toFixed(1))
                          .arg(root.location.y.toFixed(1)).arg(root.zoom)
              : String(root.url)
    }
}
