// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXDOCUMENTLOADER_P_H
#define VELLIXDOCUMENTLOADER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. The engine's side of loading a
// document: the blocks it reads the data through and its availability context.
//

#include "pdfiumengine_p.h"

#include <QtCore/qglobal.h>

class EngineLocker;
class VellixDocumentPrivate;

class VellixDocumentLoader
{
    Q_DISABLE_COPY_MOVE(VellixDocumentLoader)
public:
    explicit VellixDocumentLoader(VellixDocumentPrivate *d);
    ~VellixDocumentLoader();

    // Closes the availability context, if any.
    void reset(const EngineLocker &lock);

    int pageAvailability(const EngineLocker &lock, int page);
    // Information entries and the outline of a linearized file are served
    // only once the engine has seen its form data.
    bool formAvailable(const EngineLocker &lock);

    static int getBlock(void *param, unsigned long position, unsigned char *buffer,
                        unsigned long size);
    static FPDF_BOOL isDataAvailable(FX_FILEAVAIL *self, size_t offset, size_t size);
    static void addSegment(FX_DOWNLOADHINTS *self, size_t offset, size_t size);

    // The engine keeps pointers to these blocks; they live as long as the
    // loader, which outlives every availability context it makes.
    struct FileAvail : FX_FILEAVAIL {
        VellixDocumentPrivate *d;
    };
    struct DownloadHints : FX_DOWNLOADHINTS {
        VellixDocumentPrivate *d;
    };

    FPDF_FILEACCESS fileAccess;
    FileAvail fileAvail;
    DownloadHints downloadHints;
    FPDF_AVAIL avail = nullptr;

    // Pages before this one were already reported available (data only grows).
    int firstPendingPage = 0;
};

#endif // VELLIXDOCUMENTLOADER_P_H
