// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// The rules the viewers share: the zoom range, and what they do with a link that
// leaves the document.
.pragma library

// The zoom range of every view. Plain variables: importers read them as
// LinkPolicy.minimumZoom and LinkPolicy.maximumZoom.
var minimumZoom = 0.1
var maximumZoom = 10

function clampedZoom(zoom) {
    return Math.min(Math.max(zoom, minimumZoom), maximumZoom)
}

// A zoom that comes from a link, a history entry or the application. A destination
// without a zoom gives 0, which keeps the zoom shown now; so does anything that is
// not a positive finite number, so that no view ever shows or records a zoom of 0.
function adoptedZoom(zoom, current) {
    if (typeof zoom !== "number" || !(zoom > 0) || !isFinite(zoom))
        return current
    return clampedZoom(zoom)
}

// Page sizes are -1 by -1 while a document is not loaded; nothing may divide by them.
function usableSize(width, height) {
    return width > 0 && height > 0 && isFinite(width) && isFinite(height)
}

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
