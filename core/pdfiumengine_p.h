// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef PDFIUMENGINE_P_H
#define PDFIUMENGINE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is the one place that declares
// the PDF engine's C interface; the engine ships no headers of its own.
//

#include <cstddef>

extern "C" {

// Opaque handles.
typedef struct fpdf_action_t__ *FPDF_ACTION;
// Wraps the two callback structs given to FPDFAvail_Create, which must stay alive and in place
// until FPDFAvail_Destroy.
typedef struct fpdf_avail_t__ *FPDF_AVAIL;
typedef struct fpdf_bitmap_t__ *FPDF_BITMAP;
// No function below releases a bookmark, destination, link or action: they belong to the open
// document and must not be used once it is closed.
typedef struct fpdf_bookmark_t__ *FPDF_BOOKMARK;
typedef struct fpdf_dest_t__ *FPDF_DEST;
typedef struct fpdf_document_t__ *FPDF_DOCUMENT;
typedef struct fpdf_link_t__ *FPDF_LINK;
typedef struct fpdf_page_t__ *FPDF_PAGE;
typedef struct fpdf_pagelink_t__ *FPDF_PAGELINK;
typedef struct fpdf_schhandle_t__ *FPDF_SCHHANDLE;
typedef struct fpdf_textpage_t__ *FPDF_TEXTPAGE;

// Scalars. FPDF_DWORD is the platform's unsigned long (64 bits on x86_64 Linux).
typedef int FPDF_BOOL;
typedef int FPDF_RESULT;
typedef unsigned long FPDF_DWORD;
typedef float FS_FLOAT;
typedef unsigned short FPDF_WCHAR;
// UTF-16 text ended by a zero unit, so a QString's data can be passed without conversion.
typedef const unsigned short *FPDF_WIDESTRING;
typedef const char *FPDF_BYTESTRING;
typedef const char *FPDF_STRING;

// Structs; member order and types must match the engine's exactly.
typedef struct {
    unsigned long m_FileLen;
    // Must fill exactly size bytes starting at position and return nonzero; 0 reports a failed
    // read.
    int (*m_GetBlock)(void *param, unsigned long position, unsigned char *pBuf, unsigned long size);
    // Comes back as the first argument of m_GetBlock, which lets a plain function find its object.
    void *m_Param;
} FPDF_FILEACCESS;

typedef struct _FX_FILEAVAIL {
    int version;
    // There is no separate user pointer. A callback that needs state can put this struct at the
    // start of a larger one and cast pThis.
    FPDF_BOOL (*IsDataAvail)(struct _FX_FILEAVAIL *pThis, size_t offset, size_t size);
} FX_FILEAVAIL;

typedef struct _FX_DOWNLOADHINTS {
    int version;
    // Called with ranges the engine still needs. Callers with the whole file at hand can pass a
    // null hints pointer instead.
    void (*AddSegment)(struct _FX_DOWNLOADHINTS *pThis, size_t offset, size_t size);
} FX_DOWNLOADHINTS;

// Maps x to a*x + c*y + e and y to b*x + d*y + f. For example, { 2, 0, 0, 2, 10, 20 } takes (5, 5)
// to (20, 30).
typedef struct _FS_MATRIX_ { float a, b, c, d, e, f; } FS_MATRIX;
typedef struct _FS_RECTF_ { float left, top, right, bottom; } FS_RECTF;
typedef struct _FS_QUADPOINTSF { float x1, y1, x2, y2, x3, y3, x4, y4; } FS_QUADPOINTSF;

// Availability answers.
#define PDF_DATA_ERROR -1
// Compare with the named values rather than testing for truth: an error is -1 and would count as
// true.
#define PDF_DATA_NOTAVAIL 0
#define PDF_DATA_AVAIL 1
#define PDF_FORM_ERROR -1
#define PDF_FORM_NOTAVAIL 0
#define PDF_FORM_AVAIL 1
// A final answer like PDF_FORM_AVAIL: the document has no form, so there is nothing to wait for.
#define PDF_FORM_NOTEXIST 2

// FPDF_GetLastError values.
#define FPDF_ERR_SUCCESS 0
#define FPDF_ERR_UNKNOWN 1
#define FPDF_ERR_FILE 2
#define FPDF_ERR_FORMAT 3
#define FPDF_ERR_PASSWORD 4
#define FPDF_ERR_SECURITY 5
#define FPDF_ERR_PAGE 6

// Render flags.
#define FPDF_ANNOT 0x01
#define FPDF_LCD_TEXT 0x02
#define FPDF_NO_NATIVETEXT 0x04
#define FPDF_GRAYSCALE 0x08
// Writes R, G, B, A instead of B, G, R, A.
#define FPDF_REVERSE_BYTE_ORDER 0x10
#define FPDF_RENDER_LIMITEDIMAGECACHE 0x200
#define FPDF_RENDER_FORCEHALFTONE 0x400
#define FPDF_PRINTING 0x800
#define FPDF_RENDER_NO_SMOOTHTEXT 0x1000
#define FPDF_RENDER_NO_SMOOTHIMAGE 0x2000
#define FPDF_RENDER_NO_SMOOTHPATH 0x4000

// Bitmap formats.
#define FPDFBitmap_Unknown 0
#define FPDFBitmap_Gray 1
#define FPDFBitmap_BGR 2
#define FPDFBitmap_BGRx 3
// Four bytes a pixel with alpha; the same memory layout as QImage::Format_ARGB32 on little-endian
// machines.
#define FPDFBitmap_BGRA 4

// Action types.
#define PDFACTION_UNSUPPORTED 0
#define PDFACTION_GOTO 1
#define PDFACTION_REMOTEGOTO 2
#define PDFACTION_URI 3
#define PDFACTION_LAUNCH 4
// Like PDFACTION_REMOTEGOTO, this leads into another file, so a page index found through it does
// not refer to the open document.
#define PDFACTION_EMBEDDEDGOTO 5

// Search flags.
#define FPDF_MATCHCASE 0x00000001
#define FPDF_MATCHWHOLEWORD 0x00000002
// Lets matches overlap: "aa" in "aaaa" is found at 0, 1 and 2 with this flag, at 0 and 2 without
// it.
#define FPDF_CONSECUTIVE 0x00000004

// Library
void FPDF_InitLibrary(void);
void FPDF_DestroyLibrary(void);

// Progressive loading
FPDF_AVAIL FPDFAvail_Create(FX_FILEAVAIL *file_avail, FPDF_FILEACCESS *file);
void FPDFAvail_Destroy(FPDF_AVAIL avail);
// Meant to be called again while it returns PDF_DATA_NOTAVAIL, and before FPDFAvail_GetDocument.
int FPDFAvail_IsDocAvail(FPDF_AVAIL avail, FX_DOWNLOADHINTS *hints);
FPDF_DOCUMENT FPDFAvail_GetDocument(FPDF_AVAIL avail, FPDF_BYTESTRING password);
int FPDFAvail_IsPageAvail(FPDF_AVAIL avail, int page_index, FX_DOWNLOADHINTS *hints);
int FPDFAvail_IsFormAvail(FPDF_AVAIL avail, FX_DOWNLOADHINTS *hints);
int FPDFAvail_IsLinearized(FPDF_AVAIL avail);

// Document and errors
FPDF_DOCUMENT FPDF_LoadCustomDocument(FPDF_FILEACCESS *pFileAccess, FPDF_BYTESTRING password);
int FPDF_GetPageCount(FPDF_DOCUMENT document);
void FPDF_CloseDocument(FPDF_DOCUMENT document);
// Describes the latest failure, so read it right after the failed load, under the same engine
// lock, before another call can replace it.
unsigned long FPDF_GetLastError(void);

// Pages and coordinates
FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
void FPDF_ClosePage(FPDF_PAGE page);
double FPDF_GetPageWidth(FPDF_PAGE page);
double FPDF_GetPageHeight(FPDF_PAGE page);
// Gives the size in points without loading the page, which makes it the cheap way to lay out many
// pages.
int FPDF_GetPageSizeByIndex(FPDF_DOCUMENT document, int page_index, double *width, double *height);
// Page space has its origin at the bottom left with y upwards, device space at the top left with y
// downwards. A 612 x 792 page placed at 0, 0 at that size, unrotated, maps page point (0, 792) to
// device (0, 0). rotate counts quarter turns clockwise.
FPDF_BOOL FPDF_PageToDevice(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate,
                            double page_x, double page_y, int *device_x, int *device_y);
// The inverse mapping; start, size and rotate must be the values used for rendering, or the point
// lands elsewhere.
FPDF_BOOL FPDF_DeviceToPage(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate,
                            int device_x, int device_y, double *page_x, double *page_y);

// Bitmaps and rendering
FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void *first_scan, int stride);
// Does not free a buffer the caller supplied as first_scan.
void FPDFBitmap_Destroy(FPDF_BITMAP bitmap);
// The colour is 0xAARRGGBB and replaces what is there, alpha included, without blending.
void FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height, FPDF_DWORD color);
// size_x and size_y are the size of the whole scaled page, not of the bitmap. For the lower right
// quarter of a page scaled to 200 x 200, use a 100 x 100 bitmap with start -100, -100.
void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y,
                           int size_x, int size_y, int rotate, int flags);
void FPDF_RenderPageBitmapWithMatrix(FPDF_BITMAP bitmap, FPDF_PAGE page, const FS_MATRIX *matrix,
                                     const FS_RECTF *clipping, int flags);

// Metadata and page labels
unsigned long FPDF_GetMetaText(FPDF_DOCUMENT document, FPDF_BYTESTRING tag, void *buffer, unsigned long buflen);
// Text is UTF-16 and lengths are bytes including the terminator, so the label "iv" needs 6. A
// first call with a null buffer returns the size to allocate.
unsigned long FPDF_GetPageLabel(FPDF_DOCUMENT document, int page_index, void *buffer, unsigned long buflen);

// Text page
FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page);
// Close searches and web link lists made from the text page first, and the text page before its
// page.
void FPDFText_ClosePage(FPDF_TEXTPAGE text_page);
int FPDFText_CountChars(FPDF_TEXTPAGE text_page);
// Negative results mean that no character was hit or that the call failed; 0 is a valid index.
int FPDFText_GetCharIndexAtPos(FPDF_TEXTPAGE text_page, double x, double y,
                               double xTolerance, double yTolerance);
// Mind the order of the outputs: left, right, bottom, top here, but left, top, right, bottom in
// FPDFText_GetRect.
FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE text_page, int index,
                              double *left, double *right, double *bottom, double *top);
FPDF_BOOL FPDFText_GetCharOrigin(FPDF_TEXTPAGE text_page, int index, double *x, double *y);
// The buffer needs count + 1 units, as a terminator is added and included in the returned number:
// 5 characters need room for 6.
int FPDFText_GetText(FPDF_TEXTPAGE text_page, int start_index, int count, unsigned short *result);
// Also builds the list that FPDFText_GetRect reads, so call it first for the range wanted.
int FPDFText_CountRects(FPDF_TEXTPAGE text_page, int start_index, int count);
FPDF_BOOL FPDFText_GetRect(FPDF_TEXTPAGE text_page, int rect_index,
                           double *left, double *top, double *right, double *bottom);

// Text search. Never pass an empty pattern, nor one that ends in white space:
// this engine hangs or aborts on those.
FPDF_SCHHANDLE FPDFText_FindStart(FPDF_TEXTPAGE text_page, FPDF_WIDESTRING findwhat,
                                  unsigned long flags, int start_index);
// Must succeed, or FPDFText_FindPrev must, before the result index and count below describe a
// match.
FPDF_BOOL FPDFText_FindNext(FPDF_SCHHANDLE handle);
FPDF_BOOL FPDFText_FindPrev(FPDF_SCHHANDLE handle);
int FPDFText_GetSchResultIndex(FPDF_SCHHANDLE handle);
int FPDFText_GetSchCount(FPDF_SCHHANDLE handle);
void FPDFText_FindClose(FPDF_SCHHANDLE handle);

// Web links found in page text
FPDF_PAGELINK FPDFLink_LoadWebLinks(FPDF_TEXTPAGE text_page);
int FPDFLink_CountWebLinks(FPDF_PAGELINK link_page);
// buflen counts 16-bit units, not bytes as in the title, label and URI calls.
int FPDFLink_GetURL(FPDF_PAGELINK link_page, int link_index, unsigned short *buffer, int buflen);
// A link that wraps over two lines of text has more than one rectangle.
int FPDFLink_CountRects(FPDF_PAGELINK link_page, int link_index);
FPDF_BOOL FPDFLink_GetRect(FPDF_PAGELINK link_page, int link_index, int rect_index,
                           double *left, double *top, double *right, double *bottom);
void FPDFLink_CloseWebLinks(FPDF_PAGELINK link_page);

// Link annotations, actions and destinations
FPDF_BOOL FPDFLink_Enumerate(FPDF_PAGE page, int *start_pos, FPDF_LINK *link_annot);
FPDF_BOOL FPDFLink_GetAnnotRect(FPDF_LINK link_annot, FS_RECTF *rect);
int FPDFLink_CountQuadPoints(FPDF_LINK link_annot);
FPDF_BOOL FPDFLink_GetQuadPoints(FPDF_LINK link_annot, int quad_index, FS_QUADPOINTSF *quad_points);
FPDF_DEST FPDFLink_GetDest(FPDF_DOCUMENT document, FPDF_LINK link);
FPDF_ACTION FPDFLink_GetAction(FPDF_LINK link);
unsigned long FPDFAction_GetType(FPDF_ACTION action);
unsigned long FPDFAction_GetFilePath(FPDF_ACTION action, void *buffer, unsigned long buflen);
// The result is a byte string, not UTF-16, and its length includes the terminator.
unsigned long FPDFAction_GetURIPath(FPDF_DOCUMENT document, FPDF_ACTION action,
                                    void *buffer, unsigned long buflen);
int FPDFDest_GetDestPageIndex(FPDF_DOCUMENT document, FPDF_DEST dest);
// x, y and zoom are meaningful only where the matching has-flag comes back nonzero.
FPDF_BOOL FPDFDest_GetLocationInPage(FPDF_DEST dest, FPDF_BOOL *hasXVal, FPDF_BOOL *hasYVal,
                                     FPDF_BOOL *hasZoomVal, FS_FLOAT *x, FS_FLOAT *y, FS_FLOAT *zoom);

// Outline
FPDF_BOOKMARK FPDFBookmark_GetFirstChild(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
// Returns null after the last sibling, but a damaged file can link back to an earlier entry, so
// callers must guard against loops.
FPDF_BOOKMARK FPDFBookmark_GetNextSibling(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
unsigned long FPDFBookmark_GetTitle(FPDF_BOOKMARK bookmark, void *buffer, unsigned long buflen);
FPDF_DEST FPDFBookmark_GetDest(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
FPDF_ACTION FPDFBookmark_GetAction(FPDF_BOOKMARK bookmark);

} // extern "C"

// Every engine function declared above, for the test that checks they all resolve.
#define VELLIX_PDFIUM_FUNCTIONS(X) \
    X(FPDF_InitLibrary) X(FPDF_DestroyLibrary) \
    X(FPDFAvail_Create) X(FPDFAvail_Destroy) X(FPDFAvail_IsDocAvail) X(FPDFAvail_GetDocument) \
    X(FPDFAvail_IsPageAvail) X(FPDFAvail_IsFormAvail) X(FPDFAvail_IsLinearized) \
    X(FPDF_LoadCustomDocument) X(FPDF_GetPageCount) X(FPDF_CloseDocument) X(FPDF_GetLastError) \
    X(FPDF_LoadPage) X(FPDF_ClosePage) X(FPDF_GetPageWidth) X(FPDF_GetPageHeight) \
    X(FPDF_GetPageSizeByIndex) X(FPDF_PageToDevice) X(FPDF_DeviceToPage) \
    X(FPDFBitmap_CreateEx) X(FPDFBitmap_Destroy) X(FPDFBitmap_FillRect) \
    X(FPDF_RenderPageBitmap) X(FPDF_RenderPageBitmapWithMatrix) \
    X(FPDF_GetMetaText) X(FPDF_GetPageLabel) \
    X(FPDFText_LoadPage) X(FPDFText_ClosePage) X(FPDFText_CountChars) X(FPDFText_GetCharIndexAtPos) \
    X(FPDFText_GetCharBox) X(FPDFText_GetCharOrigin) X(FPDFText_GetText) X(FPDFText_CountRects) \
    X(FPDFText_GetRect) \
    X(FPDFText_FindStart) X(FPDFText_FindNext) X(FPDFText_FindPrev) X(FPDFText_GetSchResultIndex) \
    X(FPDFText_GetSchCount) X(FPDFText_FindClose) \
    X(FPDFLink_LoadWebLinks) X(FPDFLink_CountWebLinks) X(FPDFLink_GetURL) X(FPDFLink_CountRects) \
    X(FPDFLink_GetRect) X(FPDFLink_CloseWebLinks) \
    X(FPDFLink_Enumerate) X(FPDFLink_GetAnnotRect) X(FPDFLink_CountQuadPoints) X(FPDFLink_GetQuadPoints) \
    X(FPDFLink_GetDest) X(FPDFLink_GetAction) X(FPDFAction_GetType) X(FPDFAction_GetFilePath) \
    X(FPDFAction_GetURIPath) X(FPDFDest_GetDestPageIndex) X(FPDFDest_GetLocationInPage) \
    X(FPDFBookmark_GetFirstChild) X(FPDFBookmark_GetNextSibling) X(FPDFBookmark_GetTitle) \
    X(FPDFBookmark_GetDest) X(FPDFBookmark_GetAction)

#endif // PDFIUMENGINE_P_H
