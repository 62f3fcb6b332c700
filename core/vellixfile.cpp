#include "vellixfile.h"
#include "vellixdocument.h"

VellixFile::VellixFile(VellixDocument *document)
    : QFile(document ? document->fileName() : QString()), m_document(document)
{
}

#include "moc_vellixfile.cpp"
