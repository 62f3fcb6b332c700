// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

pragma ComponentBehavior: Bound
import QtQuick
import Vellix.Quick
import QtQuick.Shapes
import "linkpolicy.js" as LinkPolicy

// One whole page of a document, without scrolling. The view sizes itself to the
// page image; zooming renders the page afresh or scales the view item itself, so
// the application places it in a container of its own.
Rectangle {
    id: root
    required property PdfDocument document
    property alias status: image.status

    property alias selectedText: selection.text
    function selectAll() {
        selection.selectAll()
    }
    function copySelectionToClipboard() {
        selection.copyToClipboard()
    }

    readonly property alias currentPage: pageNavigator.currentPage
    readonly property alias backEnabled: pageNavigator.backAvailable
    readonly property alias forwardEnabled: pageNavigator.forwardAvailable
    function back() {
        internal.recordZoom()
        pageNavigator.back()
    }
    function forward() {
        internal.recordZoom()
        pageNavigator.forward()
    }
    function goToPage(page) {
        // Jumping to the page on show again would push a second history entry for one move.
        if (page === pageNavigator.currentPage)
            return
        goToLocation(page, Qt.point(0, 0), 0)
    }
    function goToLocation(page, location, zoom) {
        // A page the document does not have would be shown as nothing, and recorded.
        if (!internal.pageExists(page))
            return
        // The place left keeps the zoom it was left at, the new one records what it shows.
        internal.recordZoom()
        pageNavigator.jump(page, location, LinkPolicy.adoptedZoom(zoom, internal.shownZoom()))
    }

    property bool zoomEnabled: true
    property real renderScale: 1
    property alias sourceSize: image.sourceSize
    function resetScale() {
        image.sourceSize = Qt.size(0, 0)
        root.scale = 1
        internal.adoptShownZoom()
    }
    function scaleToWidth(width, height) {
        if (!internal.pageSizeKnown() || !LinkPolicy.usableSize(width, height))
            return
        const sideways = internal.sideways()
        image.sourceSize = Qt.size(sideways ? height : width, 0)
        image.centerInSize = Qt.size(width, height)
        image.centerOnLoad = true
        image.vCenterOnLoad = sideways
        root.scale = 1
        internal.adoptShownZoom()
    }
    function scaleToPage(width, height) {
        if (!internal.pageSizeKnown() || !LinkPolicy.usableSize(width, height))
            return
        const windowAspect = width / height
        const size = root.document.pagePointSize(pageNavigator.currentPage)
        const sideways = internal.sideways()
        const pageAspect = sideways ? size.height / size.width : size.width / size.height
        if (sideways) {
            if (windowAspect > pageAspect)
                image.sourceSize = Qt.size(height, 0)
            else
                image.sourceSize = Qt.size(0, width)
        } else {
            if (windowAspect > pageAspect)
                image.sourceSize = Qt.size(0, height)
            else
                image.sourceSize = Qt.size(width, 0)
        }
        image.centerInSize = Qt.size(width, height)
        image.centerOnLoad = true
        image.vCenterOnLoad = true
        root.scale = 1
        internal.adoptShownZoom()
    }

    property alias searchModel: searchModel
    property alias searchString: searchModel.searchString
    // Without results there is nothing to step to.
    function searchBack() {
        if (searchModel.count > 0)
            --searchModel.currentResult
    }
    function searchForward() {
        if (searchModel.count > 0)
            ++searchModel.currentResult
    }

    width: image.width
    height: image.height

    PdfSelection {
        id: selection
        document: root.document
        page: pageNavigator.currentPage
        from: image.pageScale > 0
              ? Qt.point(textSelectionDrag.centroid.pressPosition.x / image.pageScale,
                         textSelectionDrag.centroid.pressPosition.y / image.pageScale)
              : Qt.point(0, 0)
        to: image.pageScale > 0
            ? Qt.point(textSelectionDrag.centroid.position.x / image.pageScale,
                       textSelectionDrag.centroid.position.y / image.pageScale)
            : Qt.point(0, 0)
        hold: !textSelectionDrag.active && !tapHandler.pressed
    }

    PdfSearchModel {
        id: searchModel
        document: root.document ? root.document : null
        onCurrentPageChanged: {
            // Not when it only follows the navigator: the two would echo each other's
            // page without end.
            if (!internal.followingNavigator)
                root.goToPage(searchModel.currentPage)
        }
    }

    PdfPageNavigator {
        id: pageNavigator
        property url documentSource: root.document ? root.document.source : ""
        onCurrentPageChanged: {
            internal.followingNavigator = true
            searchModel.currentPage = pageNavigator.currentPage
            internal.followingNavigator = false
            // Another page keeps the zoom: its width follows its own size.
            if (!internal.recording)
                internal.followNavigatorZoom()
            internal.applyRenderScale()
        }
        onCurrentZoomChanged: {
            if (!internal.recording)
                internal.followNavigatorZoom()
        }
        onDocumentSourceChanged: {
            // A new document starts a new history, at the zoom shown.
            internal.recording = true
            pageNavigator.clear()
            internal.recording = false
            internal.recordZoom()
            root.goToPage(0)
        }
    }

    PdfPageImage {
        id: image
        document: root.document
        currentFrame: pageNavigator.currentPage
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        property bool centerOnLoad: false
        property bool vCenterOnLoad: false
        property size centerInSize
        // Set while renderScale is brought in step with a size rendered otherwise.
        property bool adoptingZoom: false
        // Painted pixels per point; 0 while the page size is not known.
        property real pageScale: {
            if (!root.document || root.document.pageCount <= 0)
                return 0
            const size = root.document.pagePointSize(pageNavigator.currentPage)
            return size.width > 0 ? image.paintedWidth / size.width : 0
        }

        function reRenderIfNecessary() {
            // No device pixel ratio here: the image renders its sourceSize at the window's
            // ratio itself.
            const pageWidth = internal.pageSizeKnown()
                            ? root.document.pagePointSize(pageNavigator.currentPage).width : 0
            const width = LinkPolicy.gestureWidth(image.sourceSize.width, root.scale, pageWidth)
            if (width === 0)
                return
            // The page point under the pointer stays there once the new rendering is shown
            // unscaled, also when the zoom range cut the gesture short.
            if (root.parent && image.width > 0) {
                const position = LinkPolicy.keptPosition(
                        Qt.point(root.x, root.y), internal.transformOriginPoint(), root.scale,
                        width / image.width, internal.gestureAnchor())
                root.x = position.x
                root.y = position.y
            }
            if (pageWidth > 0) {
                image.adoptingZoom = true
                root.renderScale = width / pageWidth
                image.adoptingZoom = false
            }
            image.sourceSize = Qt.size(width, 0)
            root.scale = 1
        }

        // The image takes up a document once it is ready: its first page is rendered at
        // renderScale too.
        onSourceChanged: internal.showFirstPage()

        onStatusChanged: {
            if (image.status !== Image.Ready || !image.centerOnLoad)
                return
            root.x = (image.centerInSize.width - image.implicitWidth) / 2
            root.y = image.vCenterOnLoad ? (image.centerInSize.height - image.implicitHeight) / 2 : 0
            image.centerOnLoad = false
            image.vCenterOnLoad = false
        }
    }

    Shape {
        anchors.fill: parent
        opacity: 0.25
        visible: image.status === Image.Ready
        ShapePath {
            strokeWidth: 1
            strokeColor: "cyan"
            fillColor: "steelblue"
            scale: Qt.size(image.pageScale, image.pageScale)
            PathMultiline {
                paths: searchModel.currentPageBoundingPolygons // qmllint disable type
            }
        }
        ShapePath {
            strokeWidth: 1
            strokeColor: "orange"
            fillColor: "cyan"
            scale: Qt.size(image.pageScale, image.pageScale)
            PathMultiline {
                paths: searchModel.currentResultBoundingPolygons // qmllint disable type
            }
        }
        ShapePath {
            fillColor: "orange"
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
            x: linkDelegate.rectangle.x * image.pageScale
            y: linkDelegate.rectangle.y * image.pageScale
            width: linkDelegate.rectangle.width * image.pageScale
            height: linkDelegate.rectangle.height * image.pageScale
            visible: image.status === Image.Ready
            onTapped: (link) => {
                if (link.page >= 0)
                    root.goToLocation(link.page, link.location, link.zoom)
                else
                    LinkPolicy.openExternally(linkDelegate.url, lcSinglePageView)
            }
        }
    }

    PinchHandler {
        id: pinch
        // A gesture that passes the range goes on to its end: a handler disabled in the middle
        // of its event would still move the view after the re-render had placed it.
        enabled: root.zoomEnabled && (pinch.active || wheel.active
                                      || (root.scale * root.renderScale <= LinkPolicy.maximumZoom
                                          && root.scale * root.renderScale >= LinkPolicy.minimumZoom))
        minimumScale: LinkPolicy.minimumZoom
        maximumScale: LinkPolicy.maximumZoom
        minimumRotation: 0
        maximumRotation: 0
        grabPermissions: PinchHandler.TakeOverForbidden
        onActiveChanged: {
            if (!pinch.active)
                image.reRenderIfNecessary()
        }
        onCentroidChanged: {
            if (pinch.active)
                internal.sceneAnchor = pinch.centroid.scenePosition
        }
    }

    WheelHandler {
        id: wheel
        enabled: pinch.enabled
        acceptedModifiers: Qt.ControlModifier
        property: "scale"
        onActiveChanged: {
            if (!wheel.active)
                image.reRenderIfNecessary()
        }
        // Once for every wheel event, with the pointer where it is.
        onRotationChanged: internal.sceneAnchor = wheel.point.scenePosition
    }

    DragHandler {
        id: textSelectionDrag
        acceptedDevices: PointerDevice.Mouse | PointerDevice.Stylus
        target: null
    }

    TapHandler {
        id: tapHandler
        acceptedDevices: PointerDevice.Mouse | PointerDevice.Stylus
    }

    // Helpers of the view's own, not part of its interface.
    QtObject {
        id: internal
        // Set while the navigator's page is copied into the search model.
        property bool followingNavigator: false
        // Set while the view writes into the history what it shows already.
        property bool recording: false
        // Whether a page has been shown at a size the view chose.
        property bool sized: false
        // Where the last zoom gesture's pointer or fingers were, in the scene.
        property point sceneAnchor: Qt.point(NaN, NaN)

        function pageSizeKnown() {
            if (!root.document)
                return false
            const size = root.document.pagePointSize(pageNavigator.currentPage)
            return LinkPolicy.usableSize(size.width, size.height)
        }
        function pageExists(page) {
            return root.document !== null && page >= 0 && page < root.document.pageCount
        }
        // The zoom on show, a gesture's scaled picture included.
        function shownZoom() {
            return root.renderScale * root.scale
        }
        function recordZoom() {
            const zoom = LinkPolicy.adoptedZoom(internal.shownZoom(), pageNavigator.currentZoom)
            internal.recording = true
            pageNavigator.update(pageNavigator.currentPage, pageNavigator.currentLocation, zoom)
            internal.recording = false
        }
        // Every place in the history holds a zoom that was adopted on its way in.
        function followNavigatorZoom() {
            root.renderScale = pageNavigator.currentZoom
        }
        // renderScale reads the zoom of a size that was set without it.
        function adoptShownZoom() {
            const size = image.sourceSize
            let zoom = 1 // the natural size
            if (size.width > 0 || size.height > 0) {
                if (!internal.pageSizeKnown())
                    return
                const page = root.document.pagePointSize(pageNavigator.currentPage)
                zoom = size.width > 0 ? size.width / page.width : size.height / page.height
            }
            image.adoptingZoom = true
            root.renderScale = zoom
            image.adoptingZoom = false
        }
        function gestureAnchor() {
            // A copy: the property reads the value it holds at each use.
            const scene = Qt.point(internal.sceneAnchor.x, internal.sceneAnchor.y)
            internal.sceneAnchor = Qt.point(NaN, NaN)
            if (isNaN(scene.x) || isNaN(scene.y)) {
                // The transform origin stays where it is.
                const origin = internal.transformOriginPoint()
                return Qt.point(root.x + origin.x, root.y + origin.y)
            }
            return root.parent.mapFromItem(null, scene.x, scene.y)
        }
        function transformOriginPoint() {
            const origin = root.transformOrigin
            const left = origin === Item.TopLeft || origin === Item.Left || origin === Item.BottomLeft
            const right = origin === Item.TopRight || origin === Item.Right || origin === Item.BottomRight
            const top = origin === Item.TopLeft || origin === Item.Top || origin === Item.TopRight
            const bottom = origin === Item.BottomLeft || origin === Item.Bottom || origin === Item.BottomRight
            return Qt.point(left ? 0 : right ? root.width : root.width / 2,
                            top ? 0 : bottom ? root.height : root.height / 2)
        }
        function sideways() {
            const halfRotation = Math.abs(root.rotation % 180)
            return halfRotation > 45 && halfRotation < 135
        }
        // At renderScale; but a size the application gave the view before its first page
        // holds, and renderScale reads its zoom.
        function showFirstPage() {
            if (!internal.pageSizeKnown())
                return
            const size = image.sourceSize
            if (!internal.sized && (size.width > 0 || size.height > 0))
                internal.adoptShownZoom()
            else
                internal.applyRenderScale()
            internal.sized = true
        }
        function applyRenderScale() {
            if (!internal.pageSizeKnown())
                return
            const width = Math.trunc(root.document.pagePointSize(pageNavigator.currentPage).width
                                     * root.renderScale)
            if (!(width > 0))
                return
            image.sourceSize = Qt.size(width, 0)
            root.scale = 1
        }
    }

    LoggingCategory {
        id: lcSinglePageView
        name: "vellix.singlepageview"
        defaultLogLevel: LoggingCategory.Warning
    }

    onRenderScaleChanged: {
        if (!image.adoptingZoom)
            internal.applyRenderScale()
    }
    // A document that was ready before the view was complete.
    Component.onCompleted: internal.showFirstPage()
}
