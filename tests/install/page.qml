// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick
import Vellix.Quick

// Shown by qmlpage: the first page of a document in a view, white around it.
Window {
    id: window
    required property url source
    readonly property int status: view.status
    width: 320
    height: 420
    visible: true
    color: "white"

    PdfScrollablePageView {
        id: view
        anchors.fill: parent
        document: PdfDocument { source: window.source }
    }
}
