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

    function fileNameOf(address: url): string {
        const path = String(address)
        return path.length > 0 ? path.substring(path.lastIndexOf("/") + 1) + " — " : ""
    }

    function zoomBy(factor: real) {
        view.renderScale = Math.min(window.maximumScale,
                                    Math.max(window.minimumScale, view.renderScale * factor))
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
        source: window.source
        onPasswordRequired: passwordDialog.open()
    }

    FileDialog {
        id: fileDialog
        title: qsTr("Open a PDF document")
        nameFilters: [qsTr("PDF documents (*.pdf)"), qsTr("All files (*)")]
        onAccepted: window.source = selectedFile
    }

    Dialog {
        id: passwordDialog
        anchors.centerIn: parent
        modal: true
        title: qsTr("Password")
        standardButtons: Dialog.Ok | Dialog.Cancel
        onOpened: {
            passwordField.text = ""
            passwordField.forceActiveFocus()
        }
        onAccepted: pdf.password = passwordField.text

        ColumnLayout {
            anchors.fill: parent
            Label {
                text: pdf.error === "incorrect password" && pdf.password.length > 0
                      ? qsTr("That password is not right. Try again:")
                      : qsTr("The document is protected by a password:")
            }
            TextField {
                id: passwordField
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
                text: qsTr("Fit page")
                onClicked: view.scaleToPage(view.width - 20, view.height - 10)
            }
            ToolButton {
                text: qsTr("Rotate")
                onClicked: view.pageRotation = (view.pageRotation + 90) % 360
            }
            ToolSeparator { }
            TextField {
                id: searchField
                width: 180
                placeholderText: qsTr("Search")
                selectByMouse: true
                onAccepted: view.searchForward()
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
        anchors.fill: parent
        document: pdf
        searchString: searchField.text
    }

    // A search from the command line steps on once its next hit is there, as the
    // "Next" button would.
    Connections {
        target: view.searchModel
        enabled: window.startSearchPending
        function onCountChanged() {
            if (view.searchModel.count > view.searchModel.currentResult + 1) {
                window.startSearchPending = false
                view.searchForward()
            }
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
