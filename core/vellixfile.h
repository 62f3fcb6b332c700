// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXFILE_H
#define VELLIXFILE_H

#include "vellixglobal.h"

#include <QtCore/qfile.h>

/*!
    \class VellixFile
    \brief A QFile on a loaded document's file that also carries the document.

    Readers that know it, such as the image-format plug-in given it as QImageReader's device, use
    the loaded document instead of parsing the file again. It neither owns nor watches the document:
    the document must outlive it.
*/
class VELLIX_CORE_EXPORT VellixFile : public QFile
{
    Q_OBJECT

public:
    /*!
        Constructs an unopened file named after \a document's file name (see
        VellixDocument::fileName()); with a null \a document, or one not loaded from a file, the
        name is empty.
    */
    explicit VellixFile(VellixDocument *document);

    /*!
        Returns the document given to the constructor.
    */
    VellixDocument *document() const { return m_document; }

private:
    friend VellixDocument *vellixCarrierDocument(const class EngineLocker &lock,
                                                 const VellixFile *carrier);
    friend void vellixDetachCarrier(const class EngineLocker &lock, VellixFile *carrier);

    VellixDocument *m_document = nullptr;
    // Tells readers on other threads whether m_document still exists.
    quint64 m_documentSerial = 0;
};

#endif // VELLIXFILE_H
