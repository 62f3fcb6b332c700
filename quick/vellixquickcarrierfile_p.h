// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXQUICKCARRIERFILE_P_H
#define VELLIXQUICKCARRIERFILE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library
// and its tests.
//

#include "vellixquickglobal_p.h"

#include <vellixfile.h>

// The carrier file that page images hand to the framework's pixmap loader.
//
// The loader's reader thread keeps a plain pointer to the device of every job
// it has queued, and uses it when the job runs; a carrier deleted on the GUI
// thread in the meantime would be used after it was freed. So a carrier starts
// without a thread and moves to the first thread that opens it (the reader).
// retire() then deletes it through that thread's event loop, which runs only
// between jobs, after the jobs queued before it. A carrier that no reader has
// opened yet keeps its deferred deletion until a reader takes it, or until the
// library is unloaded.
class VELLIX_QUICK_EXPORT VellixQuickCarrierFile : public VellixFile
{
    Q_OBJECT

public:
    // Call on the thread that makes the carrier (the document's thread).
    static VellixQuickCarrierFile *create(VellixDocument *document);
    // Instead of deleting; may be called from any thread.
    static void retire(VellixQuickCarrierFile *carrier);

    ~VellixQuickCarrierFile() override;

    using VellixFile::open;
    bool open(OpenMode mode) override;

private:
    explicit VellixQuickCarrierFile(VellixDocument *document);
};

#endif // VELLIXQUICKCARRIERFILE_P_H
