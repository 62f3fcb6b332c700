// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick
import Vellix.Quick

// An application's use of every component and type of the installed module, linted against it
// (the tools find the components only when their files are installed with the module).
Item {
    id: root
    width: 640
    height: 480

    PdfDocument { id: document; source: "document.pdf" }
    PdfStyle { id: style }

    PdfMultiPageView {
        id: multiPage
        anchors.fill: parent
        document: document
        searchString: "needle"
        Component.onCompleted: multiPage.goToPage(1)
    }
    PdfScrollablePageView {
        id: scrollable
        document: document
        renderScale: 2
        onCurrentPageChanged: scrollable.searchForward()
    }
    PdfPageView {
        id: single
        document: document
        zoomEnabled: false
        Component.onCompleted: single.scaleToPage(root.width, root.height)
    }
    Repeater {
        model: PdfLinkModel { document: document; page: multiPage.currentPage }
        delegate: PdfLinkDelegate {
            onTapped: (link) => scrollable.goToLocation(link.page, link.location, link.zoom)
        }
    }
    PdfPageImage { document: document; currentFrame: 0; sourceSize.width: style.currentSearchResultStrokeWidth * 100 }
    PdfSearchModel { document: document; searchString: single.selectedText }
    PdfBookmarkModel { document: document }
    PdfPageNavigator { id: navigator; onJumped: (link) => multiPage.goToPage(link.page) }
    PdfSelection { document: document; page: navigator.currentPage; renderScale: 1 }
}
