// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// A small PDF viewer on VellixView and VellixPageSelector.
//
//   pdfviewer [--password PW] [--page-mode single|multi] [--zoom-mode custom|width|view]
//             [--zoom F] [--search TEXT] [--screenshot FILE] [--quit-after-ms N] [FILE.pdf]
//
// Without a file it asks for one. --screenshot writes what the window shows on screen to FILE
// (PNG) every 250 ms, replacing it atomically, so that a script can wait for the first pages;
// --quit-after-ms quits after that many milliseconds. --help needs no display.

#include <vellixdocument.h>
#include <vellixpagenavigator.h>
#include <vellixpageselector.h>
#include <vellixsearchmodel.h>
#include <vellixview.h>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qsavefile.h>
#include <QtCore/qtimer.h>
#include <QtGui/qaction.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qscreen.h>
#include <QtWidgets/qapplication.h>
#include <QtWidgets/qcombobox.h>
#include <QtWidgets/qfiledialog.h>
#include <QtWidgets/qinputdialog.h>
#include <QtWidgets/qlabel.h>
#include <QtWidgets/qlineedit.h>
#include <QtWidgets/qmainwindow.h>
#include <QtWidgets/qstatusbar.h>
#include <QtWidgets/qtoolbar.h>

#include <cstdio>

namespace {

// Shows one PDF document in a window with a tool bar and a status line. main() reads the command
// line, sets the modes and the zoom on a Viewer, has it open the document, then starts the search
// and the event loop. The view's page navigator holds the current page: the page selector, the
// search hits and Back and Forward move through it, and its signals bring the selector and the
// status line up to date. The mode boxes work by signals too, so setting a box also sets the view.
// A request for help is answered before any widget application exists.
constexpr double ZoomStep = 1.25;
// Beyond these a page is a speck, or one page image takes gigabytes.
constexpr double MinZoom = 0.1;
constexpr double MaxZoom = 10;

// The view, the selector and the search model all work on the one document held here, by pointer.
// The widgets and actions are created with Qt parents that delete them, so the raw pointers below
// own nothing.
class Viewer
{
public:
    Viewer();

    bool open(const QString &fileName, const QString &password);
    // Goes through the box, so that box and view agree: the index change calls the view. The enum
    // value serves as the index, and choosing the index already set emits nothing.
    void setPageMode(VellixView::PageMode mode) { pageModes->setCurrentIndex(int(mode)); }
    void setZoomMode(VellixView::ZoomMode mode) { zoomModes->setCurrentIndex(int(mode)); }
    void setZoom(double factor) { view->setZoomFactor(factor); }
    // The field's textChanged signal hands the text on to the search model, just as if it had been
    // typed.
    void setSearch(const QString &text) { searchField->setText(text); }

    // Public because main() shows it and takes the screenshots of it.
    QMainWindow window;

private:
    void showSearchResult(int step);
    void updateStatus();

    VellixDocument document;
    VellixSearchModel searchModel;
    VellixView *view;
    QAction *back;
    QAction *forward;
    VellixPageSelector *pageSelector;
    QComboBox *pageModes;
    QComboBox *zoomModes;
    QLineEdit *searchField;
    QLabel *status;
};

// Creates the view first, because the navigator and most of the connections below hang on it.
Viewer::Viewer()
{
    view = new VellixView(&window);
    view->setDocument(&document);
    view->setSearchModel(&searchModel);
    searchModel.setDocument(&document);
    window.setCentralWidget(view);

    QToolBar *tools = window.addToolBar(QStringLiteral("Tools"));
    tools->setMovable(false);
    QAction *openAction = tools->addAction(QStringLiteral("Open…"));
    openAction->setShortcut(QKeySequence::Open);
    // An empty password is enough to start with: open() asks for one when the document needs it.
    QObject::connect(openAction, &QAction::triggered, &window, [this] {
        const QString fileName = QFileDialog::getOpenFileName(&window, QStringLiteral("Open PDF"), QString(),
                                                              QStringLiteral("PDF documents (*.pdf)"));
        if (!fileName.isEmpty())
            open(fileName, QString());
    });

    VellixPageNavigator *navigator = view->pageNavigator();
    back = tools->addAction(QStringLiteral("Back"), navigator, &VellixPageNavigator::back);
    // Actions start enabled and the signal reports only changes, so the first state is set by
    // hand.
    back->setEnabled(false);
    QObject::connect(navigator, &VellixPageNavigator::backAvailableChanged, back, &QAction::setEnabled);
    forward = tools->addAction(QStringLiteral("Forward"), navigator, &VellixPageNavigator::forward);
    forward->setEnabled(false);
    QObject::connect(navigator, &VellixPageNavigator::forwardAvailableChanged, forward, &QAction::setEnabled);

    tools->addSeparator();
    pageSelector = new VellixPageSelector(tools);
    pageSelector->setDocument(&document);
    tools->addWidget(pageSelector);
    // This connection and the next form a ring: selector to navigator and back. The comparison
    // ends it; without it, a move by the navigator, say to a search hit, could be followed by a
    // second jump to the same page at point (0, 0), losing the place of the hit.
    QObject::connect(pageSelector, &VellixPageSelector::currentPageChanged, navigator, [navigator](int page) {
        // Also called back when the navigator moves the selector.
        if (page != navigator->currentPage())
            navigator->jump(page, QPointF(), 0);
    });
    QObject::connect(navigator, &VellixPageNavigator::currentPageChanged, pageSelector,
                     &VellixPageSelector::setCurrentPage);

    pageModes = new QComboBox(tools);
    // The index is cast straight to PageMode, so the items must stand in the order of the enum's
    // values.
    pageModes->addItems({ QStringLiteral("Single page"), QStringLiteral("All pages") });
    tools->addWidget(pageModes);
    QObject::connect(pageModes, &QComboBox::currentIndexChanged, view,
                     [this](int index) { view->setPageMode(VellixView::PageMode(index)); });

    zoomModes = new QComboBox(tools);
    // In the order of the ZoomMode values, since the index is cast to the enum and back.
    zoomModes->addItems({ QStringLiteral("Custom zoom"), QStringLiteral("Fit to width"),
                          QStringLiteral("Fit in view") });
    tools->addWidget(zoomModes);
    QObject::connect(zoomModes, &QComboBox::currentIndexChanged, view,
                     [this](int index) { view->setZoomMode(VellixView::ZoomMode(index)); });
    // The way back, for changes that do not start at the box, such as the zoom actions switching
    // to custom. It ends there, as setting an unchanged index emits no signal.
    QObject::connect(view, &VellixView::zoomModeChanged, zoomModes,
                     [this](VellixView::ZoomMode mode) { zoomModes->setCurrentIndex(int(mode)); });

    // Leaves a fitting mode first, then steps from the factor the view reports. The step is cut at
    // the limit: from 9 it would give 11.25 and becomes 10.
    QAction *zoomIn = tools->addAction(QStringLiteral("Zoom in"), view, [this] {
        view->setZoomMode(VellixView::ZoomMode::Custom);
        view->setZoomFactor(qMin(view->zoomFactor() * ZoomStep, MaxZoom));
    });
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    // The mirror of zooming in: from 0.11 the step would give 0.088 and becomes 0.1.
    QAction *zoomOut = tools->addAction(QStringLiteral("Zoom out"), view, [this] {
        view->setZoomMode(VellixView::ZoomMode::Custom);
        view->setZoomFactor(qMax(view->zoomFactor() / ZoomStep, MinZoom));
    });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    // The limits count only in custom mode. In a fitting mode both actions stay enabled, because
    // using one is also the way out of that mode. qMin and qMax land exactly on a limit, so the
    // strict comparisons disable the action there.
    const auto updateZoomActions = [this, zoomIn, zoomOut] {
        const bool custom = view->zoomMode() == VellixView::ZoomMode::Custom;
        zoomIn->setEnabled(!custom || view->zoomFactor() < MaxZoom);
        zoomOut->setEnabled(!custom || view->zoomFactor() > MinZoom);
    };
    QObject::connect(view, &VellixView::zoomFactorChanged, zoomIn, updateZoomActions);
    QObject::connect(view, &VellixView::zoomModeChanged, zoomIn, updateZoomActions);

    tools->addSeparator();
    searchField = new QLineEdit(tools);
    searchField->setPlaceholderText(QStringLiteral("Search"));
    searchField->setClearButtonEnabled(true);
    tools->addWidget(searchField);
    QObject::connect(searchField, &QLineEdit::textChanged, &searchModel, &VellixSearchModel::setSearchString);
    QObject::connect(searchField, &QLineEdit::returnPressed, &window, [this] { showSearchResult(1); });
    QAction *previous = tools->addAction(QStringLiteral("Previous"), &window, [this] { showSearchResult(-1); });
    previous->setShortcut(QKeySequence::FindPrevious);
    QAction *next = tools->addAction(QStringLiteral("Next"), &window, [this] { showSearchResult(1); });
    next->setShortcut(QKeySequence::FindNext);

    status = new QLabel(&window);
    window.statusBar()->addWidget(status);
    // The status text is made from the page, its label, the document's status and the number of
    // hits, so a change in any of these four builds it again.
    QObject::connect(navigator, &VellixPageNavigator::currentPageChanged, &window, [this] { updateStatus(); });
    QObject::connect(pageSelector, &VellixPageSelector::currentPageLabelChanged, &window,
                     [this] { updateStatus(); });
    QObject::connect(&document, &VellixDocument::statusChanged, &window, [this] { updateStatus(); });
    QObject::connect(&searchModel, &VellixSearchModel::countChanged, &window, [this] { updateStatus(); });

    window.resize(900, 700);
}

// Why a document could not be opened, in words.
QString reason(VellixDocument::Error error)
{
    using Error = VellixDocument::Error;
    // The last three cases say nothing more precise and share the general text after the switch.
    switch (error) {
    case Error::IncorrectPassword:
        return QStringLiteral("it needs a password");
    case Error::UnsupportedSecurityScheme:
        return QStringLiteral("it is encrypted in a way that is not supported");
    case Error::InvalidFileFormat:
        return QStringLiteral("it is not a PDF document, or it is damaged");
    case Error::FileNotFound:
        return QStringLiteral("the file cannot be read");
    case Error::None:
    case Error::Unknown:
    case Error::DataNotYetAvailable:
        break;
    }
    return QStringLiteral("it could not be opened");
}

bool Viewer::open(const QString &fileName, const QString &password)
{
    // A new document starts at its first page with no history.
    VellixPageNavigator *navigator = view->pageNavigator();
    // The jump comes before clear(), so that an entry it may leave in the history is dropped as
    // well.
    navigator->jump(0, QPointF(), 0);
    navigator->clear();
    back->setEnabled(false);
    forward->setEnabled(false);

    // Reports on stderr as well as in the window, since a start from a script may end before the
    // window is shown. It returns false so that callers can return its result directly.
    const auto fail = [this, &fileName](const QString &why) {
        std::fprintf(stderr, "pdfviewer: cannot open %s: %s\n", qPrintable(fileName), qPrintable(why));
        // Both arguments go into one arg() call, which replaces them in a single pass; a file name
        // that itself contains %2 is left as it is.
        window.statusBar()->showMessage(QStringLiteral("Cannot open %1: %2").arg(fileName, why));
        return false;
    };
    const QFileInfo info(fileName);
    // Checked before loading, so that a missing file and a directory get their own messages
    // instead of one of the engine's error codes.
    if (!info.exists())
        return fail(QStringLiteral("no such file"));
    if (info.isDir())
        return fail(QStringLiteral("it is a directory, not a PDF file"));

    // The password has to be set before load(), which is what tries it.
    document.setPassword(password);
    VellixDocument::Error error = document.load(fileName);
    // Asks again until the document loads, the user cancels or a different error comes up. With no
    // password given, the first prompt says the file is protected; after a wrong entry the next
    // one says so.
    while (error == VellixDocument::Error::IncorrectPassword) {
        // The engine tells a missing password from a wrong one only by what was given.
        const QString prompt = document.password().isEmpty()
                ? QStringLiteral("%1 is protected by a password.\n\nPassword:")
                : QStringLiteral("The password was wrong.\n\nPassword for %1:");
        bool ok = false;
        const QString typed = QInputDialog::getText(&window, QStringLiteral("Password"),
                                                    prompt.arg(info.fileName()),
                                                    QLineEdit::Password, QString(), &ok);
        // Cancelling keeps IncorrectPassword in error, so the failure is reported below.
        if (!ok)
            break;
        document.setPassword(typed);
        error = document.load(fileName);
    }
    if (error != VellixDocument::Error::None) {
        // The same error code has two meanings: with a password given it was wrong, with none
        // reason() says that one is needed.
        if (error == VellixDocument::Error::IncorrectPassword && !document.password().isEmpty())
            return fail(QStringLiteral("the password is wrong"));
        return fail(reason(error));
    }
    window.setWindowTitle(QFileInfo(fileName).fileName());
    return true;
}

// The next or previous hit, round the end of the document.
void Viewer::showSearchResult(int step)
{
    const int count = searchModel.rowCount();
    // Also keeps the remainder below from dividing by zero.
    if (count == 0)
        return;
    // In C++ the remainder of a negative number is negative or zero, hence the added count and the
    // second remainder. With 5 hits, a step forward from 4 gives 5 % 5 = 0, and a step back from 0
    // gives -1, then 4.
    const int index = ((view->currentSearchResultIndex() + step) % count + count) % count;
    view->setCurrentSearchResultIndex(index);
    const VellixLink hit = searchModel.resultAtIndex(index);
    if (hit.isValid())
        view->pageNavigator()->jump(hit.page(), hit.location(), hit.zoom());
    // Needed even after the jump: two hits on one page leave the page unchanged, so no page signal
    // would update the hit number.
    updateStatus();
}

// Builds the whole line anew from the current state, so it can be called at any time and in any
// order.
void Viewer::updateStatus()
{
    if (document.status() != VellixDocument::Status::Ready) {
        status->clear();
        return;
    }
    // Numbered from 1; the document's own label beside it where it says something else.
    const QString number = QString::number(view->pageNavigator()->currentPage() + 1);
    // Chained arg() calls do no harm here, as the number put in first has only digits and no place
    // marker.
    QString text = QStringLiteral("Page %1 of %2").arg(number).arg(document.pageCount());
    const QString label = pageSelector->currentPageLabel();
    // A fifth page labelled “iii” in a document of 20 reads: Page 5 of 20 (“iii”). A label of “5”
    // would add nothing.
    if (!label.isEmpty() && label != number)
        text += QStringLiteral(" (“%1”)").arg(label);
    if (!searchModel.searchString().isEmpty()) {
        // Counted from 0, negative while no hit is chosen. With 7 hits, index 2 gives “hit 3 of 7”
        // and -1 gives “7 hits”.
        const int current = view->currentSearchResultIndex();
        text += current >= 0 ? QStringLiteral(" — hit %1 of %2").arg(current + 1).arg(searchModel.rowCount())
                             : QStringLiteral(" — %1 hits").arg(searchModel.rowCount());
    }
    status->setText(text);
}

// What the window shows on screen, not painted anew.
bool saveScreenshot(QWidget *window, const QString &fileName)
{
    QScreen *screen = window->screen();
    if (!screen || !window->isVisible())
        return false;
    const QPixmap shot = screen->grabWindow(window->winId());
    // QSaveFile writes to a temporary file and replaces the target only in commit(). Because &&
    // stops at the first failure, commit() comes last and a failed shot leaves the previous
    // picture in place; a reader does not meet a half-written one.
    QSaveFile file(fileName);
    return !shot.isNull() && file.open(QIODevice::WriteOnly) && shot.save(&file, "PNG") && file.commit();
}

struct Options
{
    // The body runs after all the members below are initialised, so the options are complete when
    // they are added although the parser is declared before them.
    Options()
    {
        parser.setApplicationDescription(QStringLiteral("Shows PDF documents."));
        parser.addHelpOption();
        parser.addOptions({ password, pageMode, zoomMode, zoom, search, screenshot, quit });
        parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The PDF document to show."));
    }

    QCommandLineParser parser;
    const QCommandLineOption password{ QStringLiteral("password"),
            QStringLiteral("Password of an encrypted document."), QStringLiteral("pw") };
    const QCommandLineOption pageMode{ QStringLiteral("page-mode"),
            QStringLiteral("single or multi (default: single)."), QStringLiteral("mode") };
    const QCommandLineOption zoomMode{ QStringLiteral("zoom-mode"),
            QStringLiteral("custom, width or view (default: custom)."), QStringLiteral("mode") };
    // The range in the help text comes from the constants that main() checks against, so the two
    // cannot drift apart.
    const QCommandLineOption zoom{ QStringLiteral("zoom"),
            QStringLiteral("Zoom factor in custom mode, %1 to %2 (default: 1).").arg(MinZoom).arg(MaxZoom),
            QStringLiteral("factor") };
    const QCommandLineOption search{ QStringLiteral("search"),
            QStringLiteral("Text to search for."), QStringLiteral("text") };
    const QCommandLineOption screenshot{ QStringLiteral("screenshot"),
            QStringLiteral("Write what the window shows to a PNG file, every 250 ms."), QStringLiteral("file") };
    const QCommandLineOption quit{ QStringLiteral("quit-after-ms"),
            QStringLiteral("Quit after that many milliseconds."), QStringLiteral("ms") };
};

// The widget application needs a display; help does not. Unknown options may
// still be the widget application's own (-platform, -style).
bool asksForHelp(int argc, char *argv[])
{
    Options options;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // parse() rather than process(): it needs no application object, and it does not exit on
    // unknown options. Its result is ignored for that reason; only the help options matter here.
    options.parser.parse(arguments);
    return options.parser.isSet(QStringLiteral("help")) || options.parser.isSet(QStringLiteral("help-all"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before QApplication, whose constructor already connects to the display.
    if (asksForHelp(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("pdfviewer"));
        Options options;
        // Prints the help and ends the process.
        options.parser.process(app);
        return 0;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pdfviewer"));
    Options options;
    QCommandLineParser &parser = options.parser;
    // By now QApplication has taken its own options out of the arguments, so what is still unknown
    // is an error, and process() exits with a message.
    parser.process(app);

    Viewer viewer;
    // An option that was not given has an empty value, which leaves the default mode in place. An
    // unknown word ends the program, as showHelp() does not return.
    const QString pageMode = parser.value(options.pageMode);
    if (pageMode == QLatin1String("multi"))
        viewer.setPageMode(VellixView::PageMode::MultiPage);
    else if (!pageMode.isEmpty() && pageMode != QLatin1String("single"))
        parser.showHelp(2);
    const QString zoomMode = parser.value(options.zoomMode);
    if (zoomMode == QLatin1String("width"))
        viewer.setZoomMode(VellixView::ZoomMode::FitToWidth);
    else if (zoomMode == QLatin1String("view"))
        viewer.setZoomMode(VellixView::ZoomMode::FitInView);
    else if (!zoomMode.isEmpty() && zoomMode != QLatin1String("custom"))
        parser.showHelp(2);
    if (parser.isSet(options.zoom)) {
        bool ok = false;
        const double zoom = parser.value(options.zoom).toDouble(&ok);
        if (!ok || zoom < MinZoom || zoom > MaxZoom)
            parser.showHelp(2);
        viewer.setZoom(zoom);
    }

    // value(0) gives an empty string when there is no argument, and so leads to the file dialog.
    QString fileName = parser.positionalArguments().value(0);
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open PDF"), QString(),
                                                QStringLiteral("PDF documents (*.pdf)"));
        if (fileName.isEmpty())
            return 1;
    }
    // With screenshots requested, a document that does not open ends the program with an exit code
    // a script can test. Otherwise the window still appears, with the reason in its status bar,
    // and another file can be opened from there.
    if (!viewer.open(fileName, parser.value(options.password)) && parser.isSet(options.screenshot))
        return 1;
    viewer.setSearch(parser.value(options.search));
    viewer.window.show();

    // Lives until exec() returns and is declared after the viewer, so it is destroyed first and
    // cannot fire on a viewer that is gone. It stays idle unless it is started below.
    QTimer screenshots;
    if (parser.isSet(options.screenshot)) {
        const QString shotFile = parser.value(options.screenshot);
        QObject::connect(&screenshots, &QTimer::timeout, &app,
                         [&viewer, shotFile] { saveScreenshot(&viewer.window, shotFile); });
        screenshots.start(250);
    }
    // The time counts from here, but the timer can fire only once exec() is running.
    if (parser.isSet(options.quit))
        QTimer::singleShot(parser.value(options.quit).toInt(), &app, &QCoreApplication::quit);

    return app.exec();
}
