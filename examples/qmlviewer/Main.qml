// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Vellix.Quick

ApplicationWindow {
    id: window
    width: 1100
    height: 800
    visible: true
    title: pdf.status === PdfDocument.Ready && pdf.title.length > 0
           ? pdf.title + " — Vellix" : window.fileNameOf(window.source) + "Vellix"

    // From the command line.
    property url source
    property string startSearch

    readonly property real minimumScale: 0.1
    readonly property real maximumScale: 10
    readonly property real zoomStep: 1.25
    // The first step of a search from the command line is still to be taken.
    property bool startSearchPending: false
    // The search text changed: its first hit becomes the current one once found.
    property bool searchRestarted: false
    // Typing goes to the field being edited; the reading keys move through the document
    // otherwise.
    readonly property bool typing: activeFocusItem !== null && "cursorPosition" in activeFocusItem

    function fileNameOf(address: url): string {
        const path = String(address)
        return path.length > 0 ? path.substring(path.lastIndexOf("/") + 1) + " — " : ""
    }

    function zoomBy(factor: real) {
        view.renderScale = Math.min(window.maximumScale,
                                    Math.max(window.minimumScale, view.renderScale * factor))
    }

    // The view's own scrolling column; the reading keys scroll it.
    function pageColumn(): Flickable {
        for (let i = 0; i < view.children.length; ++i) {
            if (view.children[i].objectName === "tableView")
                return view.children[i] as Flickable
        }
        return null
    }

    // Scrolls the column by that much, within its content. Through the scroll bars'
    // activity, as a drag on a bar does, so that the view records the place it ends at.
    function scrollBy(dx: real, dy: real) {
        const column = window.pageColumn()
        if (!column)
            return
        const bars = [column.ScrollBar.horizontal, column.ScrollBar.vertical]
        for (const bar of bars) {
            if (bar)
                bar.active = true
        }
        column.contentX = Math.max(column.originX, Math.min(column.originX + column.contentWidth - column.width,
                                                            column.contentX + dx))
        column.contentY = Math.max(column.originY, Math.min(column.originY + column.contentHeight - column.height,
                                                            column.contentY + dy))
        for (const bar of bars) {
            if (bar)
                bar.active = false
        }
    }

    function scrollToEnd(end: bool) {
        const column = window.pageColumn()
        if (column)
            window.scrollBy(0, end ? column.contentHeight : -column.contentHeight - column.height)
    }

    // Left and right scroll a page wider than the view; otherwise they go to the page
    // before or after.
    function sideways(step: int) {
        const column = window.pageColumn()
        if (column && column.contentWidth > column.width + 40)
            window.scrollBy(step * 40, 0)
        else if (pdf.pageCount > 0)
            view.goToPage(Math.max(0, Math.min(pdf.pageCount - 1, view.currentPage + step)))
    }

    // The current page whole in the view, at its top; goes to it as a link would, so that
    // back() returns to the place and zoom before.
    function fitPage() {
        const page = view.currentPage
        const size = pdf.pagePointSize(page)
        if (!(size.width > 0) || !(size.height > 0))
            return
        const turned = Math.round(((view.pageRotation % 360) + 360) % 360) % 180 === 90
        const shownWidth = turned ? size.height : size.width
        const shownHeight = turned ? size.width : size.height
        // Room for the vertical scroll bar, and for the margin the view leaves above and
        // below a place it goes to.
        const scale = Math.min((view.width - 20) / shownWidth, (view.height - 24) / shownHeight)
        if (scale > 0 && isFinite(scale))
            view.goToLocation(page, Qt.point(0, 0), scale)
    }

    // Called for each link the view does not open (a file, a program, another scheme).
    function showLinkNotOpened(address) {
        const text = String(address)
        linkNotice.text = text.startsWith("file:")
                ? qsTr("The link to another file, %1, is not opened.")
                      .arg(decodeURIComponent(text.replace(/^file:(\/\/)?/, "")))
                : qsTr("The link to %1 is not opened.").arg(text)
        linkNotice.open()
    }

    // A new search starts at its first hit, once there is one: the current hit of the
    // search before may lie beyond the new count.
    function takeFirstHit() {
        const hits = view.searchModel
        if (!window.searchRestarted || hits.count === 0)
            return
        window.searchRestarted = false
        if (hits.currentResult !== 0) {
            hits.currentResult = 0
        } else {
            const first = hits.currentResultLink
            if (first.page >= 0)
                view.goToLocation(first.page, first.location, 0)
        }
    }

    function openFile() {
        // Where the document shown came from, if it came from a folder.
        const path = String(window.source)
        if (path.startsWith("file:"))
            fileDialog.currentFolder = path.substring(0, path.lastIndexOf("/"))
        fileDialog.open()
    }

    Component.onCompleted: {
        if (window.startSearch.length > 0) {
            window.startSearchPending = true
            searchField.text = window.startSearch
        }
    }

    PdfDocument {
        id: pdf
        objectName: "document"
        source: window.source
        onPasswordRequired: passwordDialog.ask(pdf.password.length > 0)
    }

    FileDialog {
        id: fileDialog
        title: qsTr("Open a PDF document")
        nameFilters: [qsTr("PDF documents (*.pdf)"), qsTr("All files (*)")]
        onAccepted: window.source = selectedFile
    }

    Dialog {
        id: passwordDialog
        objectName: "passwordDialog"
        anchors.centerIn: parent
        modal: true
        title: qsTr("Password")
        standardButtons: Dialog.Ok | Dialog.Cancel
        // The last password given was wrong.
        property bool wrong: false
        // Asked for while still closing (a wrong password fails at once, from the accepted
        // handler): opens again once closed.
        property bool askAgain: false

        function ask(wrongPassword: bool) {
            wrong = wrongPassword
            if (visible)
                askAgain = true
            else
                open()
        }

        onOpened: {
            passwordField.text = ""
            passwordField.forceActiveFocus()
        }
        onAccepted: {
            // The same password again does not load the document anew: it is still wrong.
            if (passwordField.text === pdf.password)
                ask(true)
            else
                pdf.password = passwordField.text
        }
        onClosed: {
            if (askAgain) {
                askAgain = false
                open()
            }
        }

        ColumnLayout {
            anchors.fill: parent
            Label {
                objectName: "passwordPrompt"
                text: passwordDialog.wrong ? qsTr("That password is not right. Try again:")
                                           : qsTr("The document is protected by a password:")
            }
            TextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                onAccepted: passwordDialog.accept()
            }
        }
    }

    Shortcut { sequences: ["Ctrl+O"]; onActivated: window.openFile() }
    Shortcut { sequences: ["Ctrl+F"]; onActivated: searchField.forceActiveFocus() }
    Shortcut { sequences: ["F3", "Ctrl+G"]; onActivated: view.searchForward() }
    Shortcut { sequences: ["Shift+F3", "Ctrl+Shift+G"]; onActivated: view.searchBack() }
    Shortcut { sequences: ["Ctrl++", "Ctrl+="]; onActivated: window.zoomBy(window.zoomStep) }
    Shortcut { sequences: ["Ctrl+-"]; onActivated: window.zoomBy(1 / window.zoomStep) }
    Shortcut { sequences: ["Alt+Left"]; onActivated: view.back() }
    Shortcut { sequences: ["Alt+Right"]; onActivated: view.forward() }
    Shortcut { sequences: ["Ctrl+Q"]; onActivated: Qt.quit() }
    // The reading keys: a screen less a few lines, a few lines, either end.
    Shortcut {
        sequences: ["PgDown"]; enabled: !window.typing
        onActivated: window.scrollBy(0, view.height * 0.9)
    }
    Shortcut {
        sequences: ["PgUp"]; enabled: !window.typing
        onActivated: window.scrollBy(0, -view.height * 0.9)
    }
    Shortcut { sequences: ["Down"]; enabled: !window.typing; onActivated: window.scrollBy(0, 40) }
    Shortcut { sequences: ["Up"]; enabled: !window.typing; onActivated: window.scrollBy(0, -40) }
    Shortcut { sequences: ["Right"]; enabled: !window.typing; onActivated: window.sideways(1) }
    Shortcut { sequences: ["Left"]; enabled: !window.typing; onActivated: window.sideways(-1) }
    Shortcut { sequences: ["Home"]; enabled: !window.typing; onActivated: window.scrollToEnd(false) }
    Shortcut { sequences: ["End"]; enabled: !window.typing; onActivated: window.scrollToEnd(true) }

    header: ToolBar {
        Flow {
            width: parent.width
            spacing: 2

            ToolButton {
                text: qsTr("Open…")
                onClicked: window.openFile()
            }
            ToolSeparator { }
            ToolButton {
                text: qsTr("Back")
                enabled: view.backEnabled
                onClicked: view.back()
            }
            ToolButton {
                text: qsTr("Forward")
                enabled: view.forwardEnabled
                onClicked: view.forward()
            }
            ToolSeparator { }
            SpinBox {
                id: pageBox
                from: 1
                to: Math.max(1, pdf.pageCount)
                value: view.currentPage + 1
                enabled: pdf.pageCount > 0
                editable: true
                onValueModified: view.goToPage(value - 1)
            }
            Label {
                height: pageBox.height
                verticalAlignment: Text.AlignVCenter
                text: qsTr("of %1").arg(pdf.pageCount)
            }
            ToolSeparator { }
            ToolButton {
                text: "−"
                enabled: view.renderScale > window.minimumScale
                onClicked: window.zoomBy(1 / window.zoomStep)
            }
            Label {
                height: pageBox.height
                width: 48
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: Math.round(view.renderScale * 100) + " %"
            }
            ToolButton {
                text: "+"
                enabled: view.renderScale < window.maximumScale
                onClicked: window.zoomBy(window.zoomStep)
            }
            ToolButton {
                text: qsTr("Fit width")
                // Room for the vertical scroll bar beside the page.
                onClicked: view.scaleToWidth(view.width - 20, view.height)
            }
            ToolButton {
                objectName: "fitPage"
                text: qsTr("Fit page")
                onClicked: window.fitPage()
            }
            ToolButton {
                text: qsTr("Rotate")
                onClicked: view.pageRotation = (view.pageRotation + 90) % 360
            }
            ToolSeparator { }
            TextField {
                id: searchField
                objectName: "searchField"
                width: 180
                placeholderText: qsTr("Search")
                selectByMouse: true
                onAccepted: view.searchForward()
                onTextChanged: {
                    window.searchRestarted = true
                    // Once the view has the new text: its hits may all be there already.
                    searchSteps.restart()
                }
            }
            ToolButton {
                text: qsTr("Previous")
                enabled: view.searchModel.count > 0
                onClicked: view.searchBack()
            }
            ToolButton {
                text: qsTr("Next")
                enabled: view.searchModel.count > 0
                onClicked: view.searchForward()
            }
            Label {
                objectName: "hits"
                height: pageBox.height
                verticalAlignment: Text.AlignVCenter
                text: searchField.text.length === 0 ? ""
                    : view.searchModel.count === 0 ? qsTr("no hits")
                    : qsTr("hit %1 of %2").arg(view.searchModel.currentResult + 1)
                                         .arg(view.searchModel.count)
            }
        }
    }

    PdfMultiPageView {
        id: view
        objectName: "view"
        anchors.fill: parent
        document: pdf
        searchString: searchField.text

        // Not from inside the change: reading the hits' outlines may search a page and
        // change the count while a binding is being evaluated.
        Connections {
            target: view.searchModel
            function onCountChanged() {
                searchSteps.restart()
            }
        }

        Timer {
            id: searchSteps
            interval: 0
            onTriggered: {
                window.takeFirstHit()
                // A search from the command line steps on once its next hit is there, as the
                // "Next" button would.
                const hits = view.searchModel
                if (window.startSearchPending && hits.count > hits.currentResult + 1) {
                    window.startSearchPending = false
                    view.searchForward()
                }
            }
        }
    }

    // What the view did not do with a link, for a few seconds at the foot of the window.
    Popup {
        id: linkNotice
        objectName: "linkNotice"
        property alias text: linkNoticeText.text
        x: (window.width - width) / 2
        y: window.contentItem.height - height - 24
        padding: 10
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: linkNoticeTimer.restart()
        Label {
            id: linkNoticeText
            // A document's address is never markup.
            textFormat: Text.PlainText
        }
        Timer {
            id: linkNoticeTimer
            interval: 6000
            onTriggered: linkNotice.close()
        }
    }

    Label {
        anchors.centerIn: parent
        visible: pdf.status !== PdfDocument.Ready
        horizontalAlignment: Text.AlignHCenter
        text: pdf.status === PdfDocument.Error
              ? qsTr("Cannot show %1:\n%2").arg(String(window.source)).arg(pdf.error)
              : pdf.status === PdfDocument.Loading ? qsTr("Loading…")
              : qsTr("Open a PDF document with the toolbar's first button.")
    }
}
