// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// What the viewers do with a link that leaves the document.
.pragma library

// A document may carry any kind of address (files, programs, custom schemes); only
// the web and mail are handed to the platform, the rest is reported in the viewer's
// logging category. Returns whether the address was handed on.
function openExternally(url, category) {
    const text = String(url)
    const match = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(text)
    const scheme = match ? match[1].toLowerCase() : ""
    if (scheme === "http" || scheme === "https" || scheme === "mailto") {
        Qt.openUrlExternally(url)
        return true
    }
    console.warn(category, "not opening link", text, "(only http, https and mailto are opened)")
    return false
}
