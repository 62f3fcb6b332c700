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
    return usableZoom(zoom) ? clampedZoom(zoom) : current
}

// Whether a zoom can be shown or recorded: a positive finite number.
function usableZoom(zoom) {
    return typeof zoom === "number" && zoom > 0 && isFinite(zoom)
}

// The zoom a view shows, which its history records: never 0. While the view's render
// scale is not usable, the zoom recorded last, or else 1.
function shownZoom(scale, recorded) {
    return usableZoom(scale) ? scale : usableZoom(recorded) ? recorded : 1
}

// Page sizes are -1 by -1 while a document is not loaded; nothing may divide by them.
function usableSize(width, height) {
    return width > 0 && height > 0 && isFinite(width) && isFinite(height)
}

// The scale range of a zoom gesture on a page shown at `zoom`: what keeps the zoom in
// range. A zoom set beyond the range may only be brought back towards it; the first move
// of a gesture would otherwise jump the page to the end of the range, whichever way the
// fingers go.
function lowestGestureScale(zoom) {
    return usableZoom(zoom) ? Math.min(1, minimumZoom / zoom) : 1
}

function highestGestureScale(zoom) {
    return usableZoom(zoom) ? Math.max(1, maximumZoom / zoom) : 1
}

// Whether a zoom gesture that scaled the page by `ratio` may leave the scaled picture of
// the last rendering: a change of 10 % or less.
function withinGestureBand(ratio) {
    return ratio >= 0.9 && ratio <= 1.1
}

// The size (a width or a zoom) at which a finished zoom gesture renders the page afresh,
// or 0 when the scaled picture of the last rendering may stay. Each gesture starts again
// from scale 1, so one that reaches or passes an end of [low, high] stops there, and is
// rendered there even within the band: repeated gestures cannot compound the size, and
// no gesture leaves a picture at a limit that no further gesture that way would render.
// A size set beyond the range is not pulled back by a gesture that goes away from it.
function gestureSize(size, scale, low, high) {
    const wanted = size * scale
    // Rounding: a gesture the handler stopped at the limit lands next to it.
    if (scale > 1 && wanted >= high * (1 - 1e-9))
        return Math.max(high, size)
    if (scale < 1 && wanted <= low * (1 + 1e-9))
        return Math.min(low, size)
    return withinGestureBand(scale) ? 0 : wanted
}

// The zoom at which a finished zoom gesture renders the page afresh, or 0.
function gestureZoom(zoom, scale) {
    return gestureSize(zoom, scale, minimumZoom, maximumZoom)
}

// The source width at which a finished zoom gesture renders the page afresh, or 0; kept
// within the zoom range of the page while its width is known.
function gestureWidth(sourceWidth, scale, pageWidth) {
    const known = pageWidth > 0 && sourceWidth > 0
    return Math.trunc(gestureSize(sourceWidth, scale, known ? pageWidth * minimumZoom : 0,
                                  known ? pageWidth * maximumZoom : Infinity))
}

// Where an item goes when it is rendered afresh `factor` times as large and its scale
// goes back to 1, so that the page point shown at `anchor` stays there. `position` and
// `anchor` are in the parent's coordinates, `origin` is the item's transform origin in
// its own; the item's rotation cancels out.
function keptPosition(position, origin, scale, factor, anchor) {
    const k = factor / scale
    return Qt.point(anchor.x - factor * origin.x - k * (anchor.x - position.x - origin.x),
                    anchor.y - factor * origin.y - k * (anchor.y - position.y - origin.y))
}

// The content position of a scrolling view at which a page item, rendered afresh
// `factor` times as large and shown at scale 1, keeps the page point under `at` (in
// the view's coordinates). `point` is in the item's own coordinates before the zoom,
// `size` is the item's new size before its turn by `rotation` degrees about its centre,
// and `box` is where the bounding box of the turned item then lies in the content.
function keptContentPosition(point, factor, size, rotation, box, at) {
    const turned = turnedRect(Qt.rect(point.x * factor, point.y * factor, 0, 0), size.width, size.height,
                              1, rotation, box.width, box.height)
    return Qt.point(box.x + turned.x - at.x, box.y + turned.y - at.y)
}

// A document may carry any kind of address (files, programs, custom schemes); only
// the web and mail are handed to the platform, the rest is reported in the viewer's
// logging category. Returns whether the address was handed on.
function openExternally(url, category) {
    const text = String(url)
    const match = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(text)
    const scheme = match ? match[1].toLowerCase() : ""
    if (scheme === "http" || scheme === "https") {
        Qt.openUrlExternally(url)
        return true
    }
    if (scheme === "mailto") {
        Qt.openUrlExternally(plainMailto(text))
        return true
    }
    console.warn(category, "not opening link", text, "(only http, https and mailto are opened)")
    return false
}

// The header fields of a mail address that make a plain message. Mail clients act on
// others too, and some attach a local file for "attach".
var mailFields = ["to", "cc", "bcc", "subject", "body"]

// A mailto: address with only its addresses and the fields of a plain message. The
// fields kept are written again, encoded, so that no client can read another field
// out of their values.
function plainMailto(text) {
    let rest = text.slice(text.indexOf(":") + 1)
    const hash = rest.indexOf("#")
    if (hash >= 0)
        rest = rest.slice(0, hash)
    const question = rest.indexOf("?")
    const address = question >= 0 ? rest.slice(0, question) : rest
    const kept = []
    if (question >= 0) {
        for (const field of rest.slice(question + 1).split("&")) {
            const equals = field.indexOf("=")
            if (equals <= 0)
                continue
            let name
            let value
            try {
                name = decodeURIComponent(field.slice(0, equals)).toLowerCase()
                value = decodeURIComponent(field.slice(equals + 1))
            } catch (error) {
                continue
            }
            if (mailFields.indexOf(name) >= 0)
                kept.push(name + "=" + encodeURIComponent(value))
        }
    }
    return "mailto:" + address + (kept.length > 0 ? "?" + kept.join("&") : "")
}

// The bounding rectangle, in pixels, of a rectangle of a page (in points) shown at
// scale and turned clockwise by rotation degrees about its centre, in a box of the
// given size whose centre the page's centre sits at.
function turnedRect(rect, pageWidth, pageHeight, scale, rotation, boxWidth, boxHeight) {
    const angle = rotation * Math.PI / 180
    // Quarter turns exactly, without the rounding of the sine and cosine.
    const cos = Math.round(Math.cos(angle) * 1e12) / 1e12
    const sin = Math.round(Math.sin(angle) * 1e12) / 1e12
    let left = Infinity
    let top = Infinity
    let right = -Infinity
    let bottom = -Infinity
    for (const [x, y] of [[rect.x, rect.y], [rect.x + rect.width, rect.y],
                          [rect.x, rect.y + rect.height], [rect.x + rect.width, rect.y + rect.height]]) {
        const dx = (x - pageWidth / 2) * scale
        const dy = (y - pageHeight / 2) * scale
        const turnedX = boxWidth / 2 + dx * cos - dy * sin
        const turnedY = boxHeight / 2 + dx * sin + dy * cos
        left = Math.min(left, turnedX)
        top = Math.min(top, turnedY)
        right = Math.max(right, turnedX)
        bottom = Math.max(bottom, turnedY)
    }
    return Qt.rect(left, top, right - left, bottom - top)
}
