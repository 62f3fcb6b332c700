// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellix.Quick
import QtQuick.Shapes
import "linkpolicy.js" as LinkPolicy

// One page of a document in a Flickable: zoom, rotation, a back/forward history,
// links, search highlights and text selection.
Flickable {
    id: root

    required property PdfDocument document

    readonly property alias status: image.status
    property alias selectedText: selection.text
    readonly property alias currentPage: pageNavigator.currentPage
    readonly property alias backEnabled: pageNavigator.backAvailable
    readonly property alias forwardEnabled: pageNavigator.forwardAvailable
    property real renderScale: 1
    property real pageRotation: 0
    property alias sourceSize: image.sourceSize
    property alias searchModel: searchModel
    property alias searchString: searchModel.searchString

    contentWidth: paper.width
    contentHeight: paper.height
    // Qt 6.4: Flickable goes on flicking with the first finger of a pinch and leaves
    // the pinch no movement; it stands still while the pinch is active.
    interactive: !pinch.active

    function selectAll() {
        selection.selectAll()
    }

    function copySelectionToClipboard() {
        // Nothing selected leaves the clipboard as it is.
        if (selection.text !== "")
            selection.copyToClipboard()
    }

    function back() {
        paper.recordCentre()
        pageNavigator.restoring = true
        try {
            pageNavigator.back()
        } finally {
            pageNavigator.restoring = false
        }
    }

    function forward() {
        paper.recordCentre()
        pageNavigator.restoring = true
        try {
            pageNavigator.forward()
        } finally {
            pageNavigator.restoring = false
        }
    }

    function goToPage(page) {
        if (page === pageNavigator.currentPage)
            return
        goToLocation(page, Qt.point(0, 0), 0)
    }

    function goToLocation(page, location, zoom) {
        // Without a zoom of its own the place keeps the one shown, spelled out, so that
        // the place the view is at already is recognised and not recorded twice. The
        // jump handler applies it; the place being left keeps its own zoom.
        zoom = LinkPolicy.adoptedZoom(zoom, paper.shownZoom())
        if (paper.atLanding(page, location, zoom))
            return
        paper.recordCentre()
        pageNavigator.zoomAdopted = true
        try {
            pageNavigator.jump(page, location, zoom)
        } finally {
            pageNavigator.zoomAdopted = false
        }
    }

    function resetScale() {
        paper.scale = 1
        root.renderScale = 1
    }

    function scaleToWidth(width, height) {
        const size = root.document ? root.document.pagePointSize(pageNavigator.currentPage) : Qt.size(-1, -1)
        if (!LinkPolicy.usableSize(size.width, size.height) || !(root.width > 0)) {
            console.debug(lcSPV, "not scaling", size, "to fit", root.width)
            return
        }
        root.renderScale = root.width / (paper.rot90 ? size.height : size.width)
        console.debug(lcSPV, "scaling", size, "to fit", root.width, "rotated?", paper.rot90,
                      "scale", root.renderScale)
        root.contentX = 0
        root.contentY = 0
    }

    function scaleToPage(width, height) {
        const size = root.document ? root.document.pagePointSize(pageNavigator.currentPage) : Qt.size(-1, -1)
        if (!LinkPolicy.usableSize(size.width, size.height) || !(root.width > 0) || !(root.height > 0)) {
            console.debug(lcSPV, "not scaling", size, "to fit", root.width, root.height)
            return
        }
        root.renderScale = Math.min(root.width / (paper.rot90 ? size.height : size.width),
                                    root.height / (paper.rot90 ? size.width : size.height))
        root.contentX = 0
        root.contentY = 0
    }

    function searchBack() {
        searchModel.currentResult = searchModel.currentResult - 1
    }

    function searchForward() {
        searchModel.currentResult = searchModel.currentResult + 1
    }

    onRenderScaleChanged: {
        paper.scale = 1
        paper.recordCentre()
    }

    PdfStyle {
        id: style
    }

    ScrollBar.vertical: ScrollBar {
        id: verticalBar
        onActiveChanged: {
            if (!verticalBar.active)
                paper.recordCentre()
        }
    }

    ScrollBar.horizontal: ScrollBar {
        id: horizontalBar
        onActiveChanged: {
            if (!horizontalBar.active)
                paper.recordCentre()
        }
    }

    PdfSearchModel {
        id: searchModel
        document: root.document === undefined ? null : root.document
        onCurrentResultChanged: {
            const hit = searchModel.currentResultLink
            if (hit.page >= 0) {
                paper.recordCentre()
                pageNavigator.jump(hit)
            }
        }
    }

    PdfPageNavigator {
        id: pageNavigator
        property url documentSource: root.document ? root.document.source : ""

        // Set while a jump applies its zoom: the place jumped to is kept as it was
        // recorded, not overwritten with the centre of the view before it scrolls.
        property bool jumping: false
        // Set while back() or forward() return to a place the view recorded: the centre
        // of the view then, which is shown exactly as it was.
        property bool restoring: false
        // Set while the view jumps with a zoom it has brought into range already.
        property bool zoomAdopted: false
        // Where the last jump took the view: a jump there again, with nothing moved
        // since, is no new place.
        property var landing: null
        // A scale the application gave before the first document was shown holds for it.
        property bool documentShown: false
        property int documentStatus: root.document ? root.document.status : PdfDocument.Null
        onDocumentStatusChanged: {
            if (documentStatus === PdfDocument.Ready)
                documentShown = true
        }
        Component.onCompleted: documentShown = documentStatus === PdfDocument.Ready

        onJumped: function(current) {
            const restoring = pageNavigator.restoring
            // A history entry holds the zoom shown when it was recorded, which the
            // application may have set beyond the range; a search hit holds none.
            const zoom = pageNavigator.zoomAdopted ? current.zoom
                                                   : LinkPolicy.adoptedZoom(current.zoom, root.renderScale)
            pageNavigator.jumping = true
            root.renderScale = zoom
            pageNavigator.jumping = false
            const scale = root.renderScale
            if (restoring) {
                root.contentX = Math.max(0, current.location.x * scale - root.width / 2)
                root.contentY = Math.max(0, current.location.y * scale - root.height / 2)
            } else {
                // A search hit is shown from the corner of its rectangle as the turned
                // page shows it.
                let target = Qt.point(current.location.x * scale, current.location.y * scale)
                const size = root.document ? root.document.pagePointSize(current.page) : Qt.size(-1, -1)
                if (current.rectangles.length > 0 && LinkPolicy.usableSize(size.width, size.height)) {
                    const turned = LinkPolicy.turnedRect(current.rectangles[0], size.width, size.height, scale,
                                                         root.pageRotation,
                                                         (paper.rot90 ? size.height : size.width) * scale,
                                                         (paper.rot90 ? size.width : size.height) * scale)
                    target = Qt.point(turned.x, turned.y)
                }
                const dx = Math.max(0, target.x - root.width / 2) - root.contentX
                const dy = Math.max(0, target.y - root.height / 2) - root.contentY
                if (Math.abs(dx) > root.width / 3)
                    root.contentX += dx
                if (Math.abs(dy) > root.height / 3)
                    root.contentY += dy
            }
            // The history records the zoom the view shows, never 0.
            if (current.zoom !== scale && LinkPolicy.usableZoom(scale))
                pageNavigator.update(current.page, current.location, scale)
            pageNavigator.landing = { page: current.page, x: current.location.x, y: current.location.y,
                                      zoom: scale, contentX: root.contentX, contentY: root.contentY }
            console.debug(lcSPV, "going to zoom", current.zoom, "loc", current.location,
                          "on page", current.page, "ended up @", root.contentX + ", " + root.contentY)
        }

        onCurrentPageChanged: searchModel.currentPage = pageNavigator.currentPage

        onDocumentSourceChanged: {
            pageNavigator.clear()
            pageNavigator.landing = null
            // Scrolled home first, so that the place recorded is where we are.
            root.contentX = 0
            root.contentY = 0
            if (pageNavigator.documentShown) {
                root.resetScale()
            } else {
                paper.scale = 1
                paper.recordCentre()
            }
        }
    }

    LoggingCategory {
        id: lcSPV
        name: "vellix.singlepageview"
        defaultLogLevel: LoggingCategory.Warning
    }

    Rectangle {
        id: paper

        property real rotationModulus: Math.abs(root.pageRotation % 180)
        property bool rot90: rotationModulus > 45 && rotationModulus < 135

        width: rot90 ? image.height : image.width
        height: rot90 ? image.width : image.height

        // The zoom the page is shown at, which the history records: never 0.
        function shownZoom() {
            return LinkPolicy.shownZoom(root.renderScale, pageNavigator.currentZoom)
        }

        // Whether the view still shows what the last jump, to this place, showed.
        function atLanding(page, location, zoom) {
            const landed = pageNavigator.landing
            return landed !== null && landed.page === page && landed.x === location.x
                    && landed.y === location.y && landed.zoom === zoom && root.renderScale === zoom
                    && root.contentX === landed.contentX && root.contentY === landed.contentY
                    && pageNavigator.currentPage === page
        }

        // Overwrites the current place with the view's centre in points.
        function recordCentre() {
            const scale = root.renderScale
            if (pageNavigator.jumping || !LinkPolicy.usableZoom(scale))
                return
            pageNavigator.update(pageNavigator.currentPage,
                                 Qt.point((root.contentX + root.width / 2) / scale,
                                          (root.contentY + root.height / 2) / scale),
                                 scale)
        }

        PdfPageImage {
            id: image

            // The call alone is not read again when the document changes. The image takes
            // the document's URL as its source once the document is ready; following the
            // document's status instead would change the size, and so load the image,
            // before the image has its new source.
            property size pagePointSize: String(image.source) === "" || !root.document
                                         ? Qt.size(-1, -1)
                                         : root.document.pagePointSize(pageNavigator.currentPage)
            property bool pageSizeUsable: LinkPolicy.usableSize(pagePointSize.width, pagePointSize.height)
            property real pageScale: pageSizeUsable ? paintedWidth / pagePointSize.width : 0
            readonly property real scaleForSize: LinkPolicy.usableZoom(root.renderScale) ? root.renderScale : 0

            document: root.document
            currentFrame: pageNavigator.currentPage
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            rotation: root.pageRotation
            anchors.centerIn: parent
            width: pageSizeUsable ? pagePointSize.width * scaleForSize : 0
            height: pageSizeUsable ? pagePointSize.height * scaleForSize : 0
            // In item units: the image renders them at the window's device pixel ratio.
            sourceSize.width: Math.trunc(width)
            sourceSize.height: 0

            Shape {
                anchors.fill: parent
                visible: image.status === Image.Ready

                ShapePath {
                    strokeWidth: -1
                    fillColor: style.pageSearchResultsColor
                    scale: Qt.size(image.pageScale, image.pageScale)
                    PathMultiline {
                        paths: searchModel.currentPageBoundingPolygons // qmllint disable type
                    }
                }
                ShapePath {
                    strokeWidth: style.currentSearchResultStrokeWidth
                    strokeColor: style.currentSearchResultStrokeColor
                    fillColor: "transparent"
                    scale: Qt.size(image.pageScale, image.pageScale)
                    PathMultiline {
                        paths: searchModel.currentResultBoundingPolygons // qmllint disable type
                    }
                }
                ShapePath {
                    fillColor: style.selectionColor
                    scale: Qt.size(image.pageScale, image.pageScale)
                    PathMultiline {
                        paths: selection.geometry // qmllint disable type
                    }
                }
            }

            Repeater {
                model: PdfLinkModel {
                    id: linkModel
                    document: root.document
                    page: pageNavigator.currentPage
                }
                delegate: PdfLinkDelegate {
                    id: linkDelegate
                    x: rectangle.x * image.pageScale
                    y: rectangle.y * image.pageScale
                    width: rectangle.width * image.pageScale
                    height: rectangle.height * image.pageScale
                    visible: image.status === Image.Ready
                    onTapped: {
                        if (linkDelegate.page >= 0) {
                            root.goToLocation(linkDelegate.page, linkDelegate.location, linkDelegate.zoom)
                            return
                        }
                        LinkPolicy.openExternally(linkDelegate.url, lcSPV)
                    }
                }
            }

            DragHandler {
                id: textSelectionDrag
                acceptedDevices: PointerDevice.Mouse | PointerDevice.Stylus
                target: null
            }

            TapHandler {
                id: mouseClickHandler
                acceptedDevices: PointerDevice.Mouse | PointerDevice.Stylus
            }

            TapHandler {
                id: touchTapHandler
                acceptedDevices: PointerDevice.TouchScreen
                onTapped: {
                    selection.clear()
                    selection.focus = true
                }
            }
        }

        PdfSelection {
            id: selection
            anchors.fill: parent
            document: root.document
            page: pageNavigator.currentPage
            // The selection refuses a scale of 0; until the page is painted it works at 1.
            renderScale: LinkPolicy.usableZoom(image.pageScale) ? image.pageScale : 1.0
            from: textSelectionDrag.centroid.pressPosition
            to: textSelectionDrag.centroid.position
            hold: !textSelectionDrag.active && !mouseClickHandler.pressed
            focus: true
        }

        PinchHandler {
            id: pinch
            minimumScale: LinkPolicy.lowestGestureScale(root.renderScale)
            maximumScale: LinkPolicy.highestGestureScale(root.renderScale)
            minimumRotation: 0
            maximumRotation: 0
            grabPermissions: PointerHandler.CanTakeOverFromAnything

            onActiveChanged: {
                if (pinch.active)
                    return
                const p = pinch.centroid.position
                const centroidInFlickable = root.mapFromItem(paper, p.x, p.y)
                const zoom = LinkPolicy.gestureZoom(root.renderScale, paper.scale)
                console.debug(lcSPV, "pinch ended with centroid", p, "scale", paper.scale.toFixed(3),
                              "wrt flickable", centroidInFlickable,
                              "page at", paper.x.toFixed(2), paper.y.toFixed(2),
                              "contentX/Y were", root.contentX.toFixed(2), root.contentY.toFixed(2))
                paper.x = 0
                paper.y = 0
                if (!(zoom > 0) || !(root.renderScale > 0))
                    return
                // The page's image turns inside the paper, which stays upright at the
                // content's origin.
                const factor = zoom / root.renderScale
                const size = Qt.size(paper.width * factor, paper.height * factor)
                const content = LinkPolicy.keptContentPosition(p, factor, size, 0,
                                                               Qt.rect(0, 0, size.width, size.height),
                                                               centroidInFlickable)
                paper.scale = 1
                root.contentX = content.x
                root.contentY = content.y
                root.renderScale = zoom
                console.debug(lcSPV, "contentX/Y adjusted to", root.contentX.toFixed(2),
                              root.contentY.toFixed(2))
            }
        }
    }
}
