// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXFILE_H
#define VELLIXFILE_H

#include "vellixglobal.h"

#include <QtCore/qfile.h>

// A file on the file of a loaded document that also carries the document, so
// that readers which recognise it can use the loaded document instead of
// parsing the file again. It neither owns nor watches the document.
class VELLIX_CORE_EXPORT VellixFile : public QFile
{
    Q_OBJECT

public:
    explicit VellixFile(VellixDocument *document);

    VellixDocument *document() const { return m_document; }

private:
    VellixDocument *m_document;
};

#endif // VELLIXFILE_H
