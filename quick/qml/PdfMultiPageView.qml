// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vellix.Quick
import QtQuick.Shapes
import "linkpolicy.js" as LinkPolicy

// Every page of a document in one scrolling column: zoom, rotation, a back/forward
// history, internal links, search with highlighted results and text selection.
Item {
    id: root

    required property PdfDocument document
    property string selectedText
    property alias currentPage: pageNavigator.currentPage
    property alias backEnabled: pageNavigator.backAvailable
    property alias forwardEnabled: pageNavigator.forwardAvailable
    property int currentPageRenderingStatus: Image.Null
    property real renderScale: 1
    property real pageRotation: 0
    property alias searchModel: searchModel
    property alias searchString: searchModel.searchString

    function selectAll() {
        const centre = tableView.centreLookup()
        if (centre.item)
            (centre.item.selection as PdfSelection).selectAll()
    }

    // The selection the user made, on whichever page; nothing selected leaves the
    // clipboard as it is.
    function copySelectionToClipboard() {
        const selection = tableView.textSelection
        console.debug(lcMPV, "selection on page", selection ? selection.page : -1,
                      "sel", selection ? selection.text : undefined)
        if (selection && selection.text !== "")
            selection.copyToClipboard()
    }

    function back() {
        pageNavigator.restore(false)
    }

    function forward() {
        pageNavigator.restore(true)
    }

    function goToPage(page: int) {
        if (page === pageNavigator.currentPage)
            return
        goToLocation(page, tableView.noLocation, 0)
    }

    function goToLocation(page: int, location: point, zoom: real) {
        if (tableView.rows === 0) {
            tableView.pendingRow = page
            tableView.pendingLocation = location
            tableView.pendingZoom = zoom
            return
        }
        // Without a zoom of its own the place keeps the one shown, spelled out, so that
        // the place the view is at already is recognised and not recorded twice. The
        // jump handler applies it; the place being left keeps its own zoom.
        const z = LinkPolicy.adoptedZoom(zoom, tableView.shownZoom())
        if (tableView.atLanding(page, location, z))
            return
        tableView.recordPlace()
        pageNavigator.zoomAdopted = true
        try {
            pageNavigator.jump(page, location, z)
        } finally {
            pageNavigator.zoomAdopted = false
        }
    }

    function resetScale() {
        root.renderScale = 1
    }

    function scaleToWidth(width: real, height: real) {
        const size = tableView.knownFirstPageSize()
        const pageWidth = tableView.rot90 ? size.height : size.width
        if (pageWidth > 0 && width > 0 && isFinite(width))
            root.renderScale = width / pageWidth
    }

    function scaleToPage(width: real, height: real) {
        const size = tableView.knownFirstPageSize()
        if (!(size.width > 0) || !LinkPolicy.usableSize(width, height))
            return
        // The page as shown: its width and height swap when it is turned sideways.
        const shownWidth = tableView.rot90 ? size.height : size.width
        const shownHeight = tableView.rot90 ? size.width : size.height
        if (width / height > shownWidth / shownHeight)
            root.renderScale = height / shownHeight
        else
            root.renderScale = width / shownWidth
    }

    function searchBack() {
        searchModel.currentResult = searchModel.currentResult - 1
    }

    function searchForward() {
        searchModel.currentResult = searchModel.currentResult + 1
    }

    onRenderScaleChanged: {
        // Qt 6.4: every row and the column change size, and a TableView does not ask for
        // the sizes again when it is positioned, so a jump that zooms needs this too.
        tableView.relayout()
        if (pageNavigator.jumping)
            return
        const centre = tableView.centreLookup()
        if (centre.item)
            pageNavigator.update(centre.page, centre.location, root.renderScale)
    }

    LoggingCategory {
        id: lcMPV
        name: "vellix.multipageview"
        defaultLogLevel: LoggingCategory.Warning
    }

    PdfStyle {
        id: style
    }

    TableView {
        id: tableView
        objectName: "tableView"
        anchors.fill: parent
        anchors.leftMargin: 2
        model: root.document ? root.document.pageCount : 0
        rowSpacing: 6
        // Jumps land at once: the history records the place the view is at, and the
        // place it logs is where it ended up, not where an animation started.
        animate: false
        // Qt 6.4: the table takes the touch points back from a page's pinch once they
        // move far enough to flick: it stays still while a page is pinched.
        interactive: !pinching
        property bool pinching: false

        property bool debug: false
        property point jumpLocationMargin: Qt.point(10, 10)
        property real rotationNorm: Math.round(((root.pageRotation % 360) + 360) % 360) % 360
        property bool rot90: rotationNorm === 90 || rotationNorm === 270
        property size firstPagePointSize: root.document && root.document.status === PdfDocument.Ready
                                          ? root.document.pagePointSize(0) : Qt.size(1, 1)
        // The status and page count are read so that the maxima of the loaded document
        // are asked for again once it is ready, not kept from before.
        property real pageHolderWidth: {
            let widest = 0
            if (root.document && root.document.status === PdfDocument.Ready && root.document.pageCount > 0)
                widest = rot90 ? root.document.maxPageHeight : root.document.maxPageWidth
            return Math.max(root.width, widest * root.renderScale)
        }
        property int pendingRow: -1
        property point pendingLocation: Qt.point(0, 0)
        property real pendingZoom: -1
        // "No particular location": keep the offset within the page. Only this exact
        // point means it; a place above a page's top edge is a real location.
        readonly property point noLocation: Qt.point(-1, -1)
        // The page's selection that holds the text the user selected last.
        property PdfSelection textSelection: null
        // Set while the view records its own place, which must not move it.
        property bool recordingOnly: false
        property int documentStatus: root.document ? root.document.status : PdfDocument.Null

        columnWidthProvider: function(column) {
            return root.document ? tableView.pageHolderWidth + vscroll.width + 2 : 0
        }
        rowHeightProvider: function(row) {
            const size = tableView.pointSizeOf(row)
            const height = (tableView.rot90 ? size.width : size.height) * root.renderScale
            return height > 0 && isFinite(height) ? height : 0
        }

        onTopRowChanged: rowsInViewChanged()
        onBottomRowChanged: rowsInViewChanged()
        function rowsInViewChanged() {
            if (scrollEndPending)
                afterLayout.restart()
        }

        // Scrolling ended: record where it stopped. Between two pages there is no page
        // to record; after a fast scroll the table may not have loaded the rows at the
        // centre yet, and the record waits for them.
        property bool scrollEndPending: false
        function recordScrollEnd() {
            if (!scrollEndPending)
                return
            const centre = tableView.centreLookup()
            if (!centre.item)
                return
            scrollEndPending = false
            pageNavigator.update(centre.page, centre.location, root.renderScale)
        }

        onRot90Changed: relayout()
        onWidthChanged: relayout()
        onHeightChanged: relayout()
        onPageHolderWidthChanged: relayout()
        // Another document with as many pages keeps the model: the sizes still change.
        onDocumentStatusChanged: relayout()

        // Not before the providers are in place: the table would guess the sizes from
        // the delegate.
        property bool completed: false
        Component.onCompleted: completed = true
        function relayout() {
            if (completed)
                forceLayout()
        }

        // Qt 6.4: the rows change while the table is being built, and the table crashes when
        // it is positioned before it has laid out its first rows, so the jump waits for that.
        onRowsChanged: {
            if (rows > 0 && pendingRow >= 0)
                afterLayout.restart()
        }

        // Runs what waits for the table to finish its layout, once control is back in
        // the event loop.
        Timer {
            id: afterLayout
            interval: 0
            onTriggered: {
                tableView.replayPendingJump()
                tableView.recordScrollEnd()
            }
        }

        function replayPendingJump() {
            if (rows === 0 || pendingRow < 0)
                return
            console.debug(lcMPV, "initiating delayed jump to page", pendingRow,
                          "loc", pendingLocation, "zoom", pendingZoom)
            // Copies: a point read from a property still refers to the property.
            const page = pendingRow
            const location = Qt.point(pendingLocation.x, pendingLocation.y)
            const zoom = pendingZoom
            pendingRow = -1
            pendingLocation = Qt.point(-1, -1)
            pendingZoom = -1
            root.goToLocation(page, location, zoom)
        }

        // Puts the top of a row at the top of the viewport, measured from the top row
        // loaded; whether there was one to measure from.
        function scrollToRow(row: int): bool {
            const from = tableView.topRow
            const item = from >= 0 ? tableView.itemAtCell(0, from) : null
            if (!item)
                return false
            let y = item.y
            for (let r = from; r < row; ++r)
                y += rowHeightProvider(r) + rowSpacing
            for (let r = from - 1; r >= row; --r)
                y -= rowHeightProvider(r) + rowSpacing
            contentY = y
            return true
        }

        function pointSizeOf(page: int): size {
            if (!root.document || root.document.status !== PdfDocument.Ready)
                return Qt.size(0, 0)
            return root.document.pagePointSize(page)
        }

        // The first page's size only while it is known; (0, 0) otherwise.
        function knownFirstPageSize(): size {
            const size = tableView.firstPagePointSize
            if (!root.document || root.document.status !== PdfDocument.Ready
                    || !LinkPolicy.usableSize(size.width, size.height))
                return Qt.size(0, 0)
            return size
        }

        // The zoom the pages are shown at, which the history records: never 0.
        function shownZoom(): real {
            return LinkPolicy.shownZoom(root.renderScale, pageNavigator.currentZoom)
        }

        // Overwrites the current place with where the view is, before it leaves it.
        function recordPlace() {
            let centre = tableView.centreLookup()
            if (!centre.item && rows > 0) {
                // Scrolled since the last frame: the rows there are loaded at the next.
                tableView.forceLayout()
                centre = tableView.centreLookup()
            }
            if (centre.item && !pageNavigator.jumping)
                pageNavigator.update(centre.page, centre.location, root.renderScale)
        }

        // Whether the view still shows what the last jump, to this place, showed.
        function atLanding(page: int, location: point, zoom: real): bool {
            const landed = pageNavigator.landing
            return landed !== null && landed.page === page && landed.x === location.x
                    && landed.y === location.y && landed.zoom === zoom && root.renderScale === zoom
                    && contentX === landed.contentX && contentY === landed.contentY
                    && pageNavigator.currentPage === page
        }

        // What positioning with Contain does, measured from where the view was before it
        // had to load the row: as little scrolling as brings the rectangle of the cell
        // into view.
        // Qt 6.4: the cell comes in as a typed argument, since the compiled code reads the
        // properties of an item kept from itemAtCell() in a local at a wrong address.
        function contain(cell: Item, rect: rect, fromX: real, fromY: real) {
            if (!cell)
                return
            const left = cell.x + rect.x
            const top = cell.y + rect.y
            let x = fromX
            let y = fromY
            if (left + rect.width > x + width)
                x = left + rect.width - width
            if (left < x)
                x = left
            if (top + rect.height > y + height)
                y = top + rect.height - height
            if (top < y)
                y = top
            contentX = x
            contentY = y
            returnToBounds()
        }

        function isNoLocation(location: point): bool {
            return location.x === noLocation.x && location.y === noLocation.y
        }

        function positionText(): string {
            return contentX.toFixed(1) + ", " + contentY.toFixed(1)
        }

        // The page under the centre of the view and the place the viewport shows on it.
        function centreLookup() {
            const cell = tableView.cellAtPos(root.width / 2, root.height / 2)
            const item = cell.y >= 0 ? tableView.itemAtCell(cell) : null
            let location = Qt.point(0, 0)
            if (item && root.renderScale > 0) {
                location = Qt.point((contentX - item.x + jumpLocationMargin.x) / root.renderScale,
                                    (contentY - item.y + jumpLocationMargin.y) / root.renderScale)
            }
            return { page: cell.y, item: item, location: location }
        }

        ScrollBar.vertical: ScrollBar {
            id: vscroll
            objectName: "vscroll"
            onPressedChanged: {
                if (!pressed)
                    return
                // Remember the place the user scrolls away from; back() returns to it.
                const centre = tableView.centreLookup()
                if (!centre.item)
                    return
                tableView.recordingOnly = true
                try {
                    pageNavigator.jump(centre.page, centre.location, root.renderScale)
                } finally {
                    tableView.recordingOnly = false
                }
            }
            onActiveChanged: {
                tableView.scrollEndPending = !active
                if (!active)
                    tableView.recordScrollEnd()
            }
        }
        ScrollBar.horizontal: ScrollBar { }

        delegate: Rectangle {
            id: pageHolder
            required property int index
            property alias selection: selection
            color: tableView.debug ? "beige" : "transparent"

            Text {
                visible: tableView.debug
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                rotation: -90
                text: pageHolder.width.toFixed(1) + "x" + pageHolder.height.toFixed(1) + "\n"
                      + image.width.toFixed(1) + "x" + image.height.toFixed(1)
            }

            Rectangle {
                id: paper
                objectName: "paper"
                width: image.width
                height: image.height
                rotation: root.pageRotation
                anchors.centerIn: pinch.active ? undefined : pageHolder
                property size pagePointSize: tableView.pointSizeOf(pageHolder.index)
                property real pageScale: pagePointSize.width > 0 ? image.paintedWidth / pagePointSize.width : 0

                onPagePointSizeChanged: image.rerender()

                PdfPageImage {
                    id: image
                    objectName: "image"
                    document: root.document
                    currentFrame: pageHolder.index
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                    width: Math.max(0, paper.pagePointSize.width * root.renderScale)
                    height: Math.max(0, paper.pagePointSize.height * root.renderScale)
                    property real renderScale: root.renderScale

                    // One render per scale; the height follows the aspect. The source size is
                    // in logical pixels: the page image itself renders it for the screen.
                    function rerender() {
                        const width = Math.trunc(paper.pagePointSize.width * image.renderScale)
                        if (width > 0 && isFinite(width)) {
                            image.sourceSize.width = width
                            image.sourceSize.height = 0
                        }
                        paper.scale = 1
                        searchHighlights.update()
                    }

                    onRenderScaleChanged: rerender()
                    Component.onCompleted: rerender()
                    onStatusChanged: {
                        if (pageHolder.index === pageNavigator.currentPage)
                            root.currentPageRenderingStatus = status
                    }
                }

                Shape {
                    anchors.fill: parent
                    visible: image.status === Image.Ready
                    onVisibleChanged: searchHighlights.update()

                    ShapePath {
                        strokeWidth: -1
                        fillColor: style.pageSearchResultsColor
                        scale: Qt.size(paper.pageScale, paper.pageScale)
                        PathMultiline {
                            id: searchHighlights
                            objectName: "searchHighlights"
                            // Asked for, not bound: only after a render, a change of
                            // visibility or of the results.
                            function update() {
                                paths = searchModel.boundingPolygonsOnPage(pageHolder.index)
                            }
                        }
                    }
                    Connections {
                        target: searchModel
                        function onCurrentPageBoundingPolygonsChanged() {
                            searchHighlights.update()
                        }
                    }
                    ShapePath {
                        strokeWidth: -1
                        fillColor: style.selectionColor
                        scale: Qt.size(paper.pageScale, paper.pageScale)
                        // The polygon lists are not types the linter knows.
                        PathMultiline {
                            paths: selection.geometry // qmllint disable type
                        }
                    }
                }

                Shape {
                    objectName: "currentResultShape"
                    anchors.fill: parent
                    visible: image.status === Image.Ready && searchModel.currentPage === pageHolder.index
                    ShapePath {
                        strokeWidth: style.currentSearchResultStrokeWidth
                        strokeColor: style.currentSearchResultStrokeColor
                        fillColor: "transparent"
                        scale: Qt.size(paper.pageScale, paper.pageScale)
                        PathMultiline {
                            paths: searchModel.currentResultBoundingPolygons // qmllint disable type
                        }
                    }
                }

                PinchHandler {
                    id: pinch
                    objectName: "pinch"
                    minimumScale: LinkPolicy.lowestGestureScale(root.renderScale)
                    maximumScale: LinkPolicy.highestGestureScale(root.renderScale)
                    minimumRotation: root.pageRotation
                    maximumRotation: root.pageRotation
                    grabPermissions: PointerHandler.CanTakeOverFromAnything

                    onActiveChanged: {
                        tableView.pinching = active
                        if (active) {
                            paper.z = 10
                            return
                        }
                        paper.z = 0
                        const s = root.renderScale
                        const c = pinch.centroid.position
                        const centroidInFlickable = tableView.mapFromItem(paper, c.x, c.y)
                        const zoom = LinkPolicy.gestureZoom(s, paper.scale)
                        console.debug(lcMPV, "pinch ended on page", pageHolder.index,
                                      "with scale", paper.scale.toFixed(3), "zoom", zoom.toFixed(3),
                                      "centroid", c, "wrt flickable", centroidInFlickable,
                                      "page at", pageHolder.x.toFixed(2), pageHolder.y.toFixed(2),
                                      "contentX/Y were", tableView.contentX.toFixed(2), tableView.contentY.toFixed(2))
                        if (!(zoom > 0) || !(s > 0))
                            return
                        // Qt 6.4: the handler has no persistent scale; the next pinch starts
                        // from the paper's scale, so resetting that is enough.
                        paper.scale = 1
                        paper.x = 0
                        paper.y = 0
                        root.renderScale = zoom
                        tableView.relayout()
                        // The cell centres the turned page in it.
                        const shown = tableView.rot90 ? Qt.size(image.height, image.width)
                                                      : Qt.size(image.width, image.height)
                        const box = Qt.rect(pageHolder.x + tableView.originX + (pageHolder.width - shown.width) / 2,
                                            pageHolder.y + tableView.originY + (pageHolder.height - shown.height) / 2,
                                            shown.width, shown.height)
                        const content = LinkPolicy.keptContentPosition(c, zoom / s, Qt.size(image.width, image.height),
                                                                       tableView.rotationNorm, box, centroidInFlickable)
                        tableView.contentX = content.x
                        tableView.contentY = content.y
                        console.debug(lcMPV, "contentX/Y adjusted to", tableView.contentX.toFixed(2),
                                      tableView.contentY.toFixed(2), "y @top", pageHolder.y)
                        tableView.returnToBounds()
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
                        selection.forceActiveFocus()
                    }
                }

                Repeater {
                    model: PdfLinkModel {
                        id: linkModel
                        document: root.document
                        page: image.currentFrame
                    }
                    delegate: PdfLinkDelegate {
                        id: linkDelegate
                        x: linkDelegate.rectangle.x * paper.pageScale
                        y: linkDelegate.rectangle.y * paper.pageScale
                        width: linkDelegate.rectangle.width * paper.pageScale
                        height: linkDelegate.rectangle.height * paper.pageScale
                        visible: image.status === Image.Ready
                        onTapped: function(link) {
                            if (link.page >= 0)
                                root.goToLocation(link.page, link.location, link.zoom)
                            else
                                LinkPolicy.openExternally(linkDelegate.url, lcMPV)
                        }
                    }
                }

                PdfSelection {
                    id: selection
                    objectName: "selection"
                    anchors.fill: parent
                    document: root.document
                    page: image.currentFrame
                    // The selection refuses a scale of 0 or one that is not a number.
                    renderScale: LinkPolicy.usableZoom(image.renderScale) ? image.renderScale : 1
                    from: textSelectionDrag.centroid.pressPosition
                    to: textSelectionDrag.centroid.position
                    hold: !textSelectionDrag.active && !mouseClickHandler.pressed
                    focus: true
                    onTextChanged: {
                        root.selectedText = selection.text
                        if (selection.text !== "")
                            tableView.textSelection = selection
                        else if (tableView.textSelection === selection)
                            tableView.textSelection = null
                    }
                }
            }
        }
    }

    PdfPageNavigator {
        id: pageNavigator
        property bool jumping: false
        property int previousPage: 0
        property url documentSource: root.document ? root.document.source : ""
        // Set while back() or forward() return to a place the view recorded, which is
        // shown exactly as it was.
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

        function restore(forwards: bool) {
            tableView.recordPlace()
            pageNavigator.restoring = true
            try {
                if (forwards)
                    pageNavigator.forward()
                else
                    pageNavigator.back()
            } finally {
                pageNavigator.restoring = false
            }
        }

        onJumped: function(current) {
            // A history entry holds the zoom shown when it was recorded, which the
            // application may have set beyond the range; a search hit holds none.
            const zoom = pageNavigator.zoomAdopted ? current.zoom
                                                   : LinkPolicy.adoptedZoom(current.zoom, root.renderScale)
            const place = { page: current.page, location: Qt.point(current.location.x, current.location.y),
                            zoom: current.zoom, rectangles: current.rectangles,
                            restoring: pageNavigator.restoring }
            let landed = null
            pageNavigator.jumping = true
            try {
                if (!tableView.recordingOnly)
                    root.renderScale = zoom
                if (!tableView.recordingOnly && current.page >= 0 && current.page < tableView.rows)
                    landed = pageNavigator.positionAt(place)
            } finally {
                pageNavigator.jumping = false
            }
            pageNavigator.previousPage = current.page
            if (!tableView.recordingOnly)
                pageNavigator.landAt(place, landed)
        }

        // The history records the zoom shown, never 0, and for a page without a
        // particular location the place the view went to on it.
        function landAt(place, landed) {
            const scale = root.renderScale
            let location = place.location
            if (tableView.isNoLocation(location) && landed)
                location = landed
            const moved = location.x !== place.location.x || location.y !== place.location.y
            if ((place.zoom !== scale || moved) && LinkPolicy.usableZoom(scale))
                pageNavigator.update(place.page, location, scale)
            pageNavigator.landing = { page: place.page, x: place.location.x, y: place.location.y,
                                      zoom: scale, contentX: tableView.contentX, contentY: tableView.contentY }
        }

        // Shows the place, and returns where on its page the view went (null when the
        // page has no delegate).
        function positionAt(current) {
            const s = root.renderScale
            const m = tableView.jumpLocationMargin
            // Qt 6.4: the table positions from the state of its last layout, which an earlier
            // jump or a change of scale may not have reached yet: lay it out now.
            tableView.forceLayout()
            const prev = tableView.itemAtCell(0, pageNavigator.previousPage)
            const offset = prev ? tableView.contentY - prev.y : 0
            // It also drops the offset and the sub-rectangle when it positions on a row it
            // has not loaded: load the row first, then position exactly.
            const fromX = tableView.contentX
            const fromY = tableView.contentY
            const loaded = tableView.isRowLoaded(current.page)
            if (!loaded) {
                tableView.positionViewAtRow(current.page, Qt.AlignTop)
                tableView.forceLayout()
                // After a change of scale the table may estimate the row's place from
                // rows it measured at the old one and load its neighbour instead: go
                // there from a row it has loaded, by the heights of the rows between.
                if (!tableView.isRowLoaded(current.page) && tableView.scrollToRow(current.page))
                    tableView.forceLayout()
                if (!tableView.isRowLoaded(current.page))
                    return null
            }
            if (tableView.isNoLocation(current.location)) {
                // Keep the offset within the page the view leaves; a place recorded
                // without one is the top of its page.
                tableView.positionViewAtRow(current.page, Qt.AlignTop, current.restoring ? 0 : offset)
                console.debug(lcMPV, "going from page", pageNavigator.previousPage, "to", current.page,
                              "offset", offset, "ended up @", tableView.positionText())
            } else if (current.rectangles.length > 0 && !current.restoring) {
                // The rectangle as the page shows it, turned and centred in its cell. A
                // place the view recorded keeps the rectangle of the hit it was made at,
                // so only a jump to the hit itself goes by it.
                const size = tableView.pointSizeOf(current.page)
                const cell = tableView.itemAtCell(0, current.page)
                const turned = LinkPolicy.turnedRect(current.rectangles[0], size.width, size.height, s,
                                                     root.pageRotation,
                                                     cell ? cell.width : tableView.columnWidth(0),
                                                     (tableView.rot90 ? size.width : size.height) * s)
                const rect = Qt.rect(turned.x - m.x, turned.y - m.y, turned.width + 2 * m.x, turned.height + 2 * m.y)
                if (loaded)
                    tableView.positionViewAtCell(0, current.page, TableView.Contain, Qt.point(0, 0), rect)
                else
                    tableView.contain(tableView.itemAtCell(0, current.page), rect, fromX, fromY)
                console.debug(lcMPV, "going to zoom", s, "rect", rect, "on page", current.page,
                              "ended up @", tableView.positionText())
            } else {
                const rect = Qt.rect(current.location.x * s - m.x, current.location.y * s - m.y, 2 * m.x, 2 * m.y)
                tableView.positionViewAtCell(0, current.page, TableView.AlignLeft | TableView.AlignTop,
                                             Qt.point(0, 0), rect)
                console.debug(lcMPV, "going to zoom", s, "loc", current.location, "on page", current.page,
                              "ended up @", tableView.positionText())
            }
            const item = tableView.itemAtCell(0, current.page)
            if (!item || !(s > 0))
                return null
            return Qt.point((tableView.contentX - item.x + m.x) / s, (tableView.contentY - item.y + m.y) / s)
        }

        onDocumentSourceChanged: {
            pageNavigator.clear()
            pageNavigator.previousPage = 0
            pageNavigator.landing = null
            // The old document's place at scale 1 is no place of the new one.
            pageNavigator.jumping = true
            try {
                if (pageNavigator.documentShown)
                    root.resetScale()
            } finally {
                pageNavigator.jumping = false
            }
            if (!pageNavigator.documentShown)
                pageNavigator.update(0, Qt.point(0, 0), tableView.shownZoom())
            tableView.contentX = 0
            tableView.contentY = 0
        }
    }

    PdfSearchModel {
        id: searchModel
        document: root.document === undefined ? null : root.document
        onCurrentResultChanged: {
            const link = searchModel.currentResultLink
            if (link.page >= 0) {
                tableView.recordPlace()
                pageNavigator.jump(link)
            }
        }
    }
}
