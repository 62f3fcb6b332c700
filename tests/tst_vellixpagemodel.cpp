// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "signalrecorder.h"

#include <vellixdocument.h>
#include <vellixpagemodel.h>

#include <QAbstractItemModelTester>
#include <QtGui/qpixmap.h>
#include <QtTest/qtest.h>

using Status = VellixDocument::Status;
using Role = VellixDocument::PageModelRole;

namespace {

// Brings both sides of an image comparison to one pixel format. QImage equality takes the format
// into account, and a trip through QPixmap may change it, so equal pictures could otherwise
// compare as different.
QImage comparable(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Runs "load NAME", "load-missing" or "close" on the document.
void runStep(VellixDocument &doc, const QString &step)
{
    // Load results are dropped here because some steps are meant to fail. mid(5) cuts off "load ",
    // so "load a4-two" opens the fixture "a4-two". QFAIL returns from this helper alone, so the
    // caller has to check QTest::currentTestFailed().
    if (step == QLatin1String("close"))
        doc.close();
    else if (step == QLatin1String("load-missing"))
        doc.load(fixturePath(QStringLiteral("no-such-fixture")));
    else if (step.startsWith(QLatin1String("load ")))
        doc.load(fixturePath(step.mid(5)));
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

} // namespace

// Tests the list model a document hands out for its pages: what each role returns, which resets it
// announces as documents come and go, and how long it lives. Every test makes its own
// VellixDocument, so no state passes between them.
class tst_VellixPageModel : public QObject
{
    Q_OBJECT

private slots:
    void madeOnFirstRequest();
    void roleNames();
    void labels_data();
    void labels();
    void pointSizes();
    void thumbnails_data();
    void thumbnails();
    void noData();
    void resetPairing_data();
    void resetPairing();
    void modelMadeDuringLoad();
    void rowsVanishWhenDocumentDies();
    void thumbnailsFollowReload();
};

void tst_VellixPageModel::madeOnFirstRequest()
{
    VellixDocument doc;
    // Attached before the first pageModel() call, so a signal sent while the model is being made
    // would be caught. The test expects none.
    SignalRecorder docSignals(&doc, SignalRecorder::SkipQObjectSignals);

    QAbstractListModel *model = doc.pageModel();
    QVERIFY(model);
    QVERIFY(qobject_cast<VellixPageModel *>(model));
    // The parent link makes the document the owner: the model dies with it and must not be deleted
    // by the caller.
    QCOMPARE(model->parent(), &doc);
    QCOMPARE(doc.pageModel(), model);
    QCOMPARE(doc.property("pageModel").value<QAbstractListModel *>(), model);
    QCOMPARE(docSignals.formatted(), QStringList());
    QCOMPARE(model->rowCount(), 0);
}

void tst_VellixPageModel::roleNames()
{
    VellixDocument doc;
    // The first six names are the ones QAbstractItemModel supplies by default. The model's own
    // roles have to be added to them, starting at Qt::UserRole, which is 256.
    QHash<int, QByteArray> expected = {
        { Qt::DisplayRole, "display" },
        { Qt::DecorationRole, "decoration" },
        { Qt::EditRole, "edit" },
        { Qt::ToolTipRole, "toolTip" },
        { Qt::StatusTipRole, "statusTip" },
        { Qt::WhatsThisRole, "whatsThis" },
        { 256, "label" },
        { 257, "pointSize" },
    };
    QCOMPARE(doc.pageModel()->roleNames(), expected);
    // NRoles is one past the last role: 256 and 257 are taken, so it is 258. A new role moves it
    // and has to be added to the table above.
    QCOMPARE(int(Role::NRoles), 258);
}

void tst_VellixPageModel::labels_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("labels");

    // The length of each label list is also the expected page count. Labels need not be unique, as
    // the two "Index" pages below show.
    QTest::newRow("roman then decimal") << QStringLiteral("labels-roman")
            << QStringList{ "i", "ii", "1", "2", "3", "4" };
    QTest::newRow("prefixes") << QStringLiteral("labels-prefixed")
            << QStringList{ "A-5", "A-6", "A-7", "Index", "Index" };
    // Rows count from 0 but the fallback numbers count from 1, so row 0 reads "1".
    QTest::newRow("no labels: page numbers") << QStringLiteral("a4-two") << QStringList{ "1", "2" };
}

void tst_VellixPageModel::labels()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, labels);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    // Asked for after the load, so the model has to start out filled, without a reset to tell it
    // about the pages.
    QAbstractListModel *model = doc.pageModel();
    QCOMPARE(model->rowCount(), labels.size());
    for (int row = 0; row < labels.size(); ++row) {
        const QModelIndex index = model->index(row);
        // The type is checked first because toString() would also turn a number into the expected
        // text and hide a wrong type.
        QCOMPARE(index.data(Qt::DisplayRole).metaType(), QMetaType::fromType<QString>());
        QCOMPARE(index.data(Qt::DisplayRole).toString(), labels.at(row));
        QCOMPARE(index.data(int(Role::Label)).toString(), labels.at(row));
    }
}

void tst_VellixPageModel::pointSizes()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("mixed-sizes"))), VellixDocument::Error::None);
    QAbstractListModel *model = doc.pageModel();
    const QList<QSizeF> expected = { QSizeF(612, 792), QSizeF(842, 595), QSizeF(400, 300) };
    QCOMPARE(model->rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        // Sizes are in points and differ from page to page, so a model that reused the first
        // page's size would fail at row 1.
        const QVariant size = model->index(row).data(int(Role::PointSize));
        QCOMPARE(size.metaType(), QMetaType::fromType<QSizeF>());
        QCOMPARE(size.toSizeF(), expected.at(row));
    }
}

void tst_VellixPageModel::thumbnails_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");

    // The longer side becomes 128 and the other follows the page's proportions. For a letter page
    // of 612 by 792 points, 612 * 128 / 792 is 98.9, which rounds to 99.
    QTest::newRow("portrait letter") << 0 << QSize(99, 128);
    QTest::newRow("landscape letter") << 1 << QSize(128, 99);
    // The shorter side comes out at 64.5 here. Rounding half to even would give 64, so this row
    // pins the rounding rule.
    QTest::newRow("half rounds away from zero") << 2 << QSize(128, 65);
}

void tst_VellixPageModel::thumbnails()
{
    QFETCH(int, page);
    QFETCH(QSize, size);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("thumbnail-sizes"))), VellixDocument::Error::None);
    const QModelIndex index = doc.pageModel()->index(page);
    const QVariant decoration = index.data(Qt::DecorationRole);
    QCOMPARE(decoration.metaType(), QMetaType::fromType<QPixmap>());
    const QPixmap thumbnail = decoration.value<QPixmap>();
    QCOMPARE(thumbnail.size(), size);
    // A thumbnail must match a direct render at its final size pixel by pixel; scaling down a
    // larger render would not pass.
    QCOMPARE(comparable(thumbnail.toImage()), comparable(doc.render(page, size)));

    // Asked again, the same pixmap comes from the cache.
    QCOMPARE(index.data(Qt::DecorationRole).value<QPixmap>().cacheKey(), thumbnail.cacheKey());
}

void tst_VellixPageModel::noData()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    QAbstractListModel *model = doc.pageModel();
    const QModelIndex index = model->index(0);
    QVERIFY(index.isValid());

    // EditRole and ToolTipRole have names in roleNames() but carry no data. NRoles is checked
    // because it is the first number past the valid roles.
    for (int role : { int(Qt::EditRole), int(Qt::ToolTipRole), int(Role::NRoles), int(Qt::UserRole) + 100 })
        QVERIFY2(!index.data(role).isValid(), qPrintable(QString::number(role)));
    QVERIFY(!model->data(QModelIndex(), Qt::DisplayRole).isValid());
    // The fixture has one page, so row 1 is already out of range and index() gives an invalid
    // index.
    QVERIFY(!model->index(1).isValid());
}

void tst_VellixPageModel::resetPairing_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("resets");
    QTest::addColumn<int>("rows");

    // "resets" counts begin and end pairs, and "rows" is the row count after the last step.
    QTest::newRow("load") << QStringList{ "load a4-two" } << 1 << 2;
    // Closing the first document is a reset of its own.
    QTest::newRow("reload") << QStringList{ "load a4-two", "load mixed-sizes" } << 3 << 3;
    QTest::newRow("close") << QStringList{ "load a4-two", "close" } << 2 << 0;
    // The second close finds no document open and must not announce another reset.
    QTest::newRow("close twice") << QStringList{ "load a4-two", "close", "close" } << 2 << 0;
    // A load that fails still resets once, even though the model was empty before and stays empty.
    QTest::newRow("failed load") << QStringList{ "load not-a-pdf" } << 1 << 0;
    QTest::newRow("missing file") << QStringList{ "load-missing" } << 1 << 0;
    // One reset for the first load, one for closing that document and one for the failed load make
    // three. The old pages do not come back.
    QTest::newRow("failed load over a document")
            << QStringList{ "load a4-two", "load truncated" } << 3 << 0;
    // Two resets, not three: a failed load leaves no document that the next load would have to
    // close.
    QTest::newRow("load after a failure")
            << QStringList{ "load encrypted", "load letter" } << 2 << 1;
    QTest::newRow("close after a failure") << QStringList{ "load not-a-pdf", "close" } << 1 << 0;
}

// Every reset that begins also ends, with the rows of the new state.
void tst_VellixPageModel::resetPairing()
{
    QFETCH(QStringList, steps);
    QFETCH(int, resets);
    QFETCH(int, rows);

    QStringList events; // outlives the document, which resets the model as it dies
    VellixDocument doc;
    QAbstractListModel *model = doc.pageModel();
    // The tester listens to the model for the whole test and reports broken index or reset
    // behaviour as a test failure.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [&] { events.append(QStringLiteral("begin")); });
    connect(model, &QAbstractItemModel::modelReset, this, [&] {
        events.append(QStringLiteral("end %1").arg(model->rowCount()));
        // Views re-read everything at the end of a reset.
        if (model->rowCount() > 0)
            QVERIFY(model->index(0).data(Qt::DecorationRole).isValid());
    });

    for (const QString &step : std::as_const(steps)) {
        runStep(doc, step);
        // Catches a failure in runStep() or in the lambda above, since the macros there return
        // only from their own function.
        if (QTest::currentTestFailed())
            return;
    }

    // Checked before constLast() below, which needs a list that is not empty.
    QCOMPARE(events.size(), 2 * resets);
    for (int i = 0; i < events.size(); i += 2) {
        QCOMPARE(events.at(i), QStringLiteral("begin"));
        QVERIFY2(events.at(i + 1).startsWith(QLatin1String("end ")), qPrintable(events.join(u',')));
    }
    QCOMPARE(events.constLast(), QStringLiteral("end %1").arg(rows));
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(doc.pageCount(), rows);
}

// A model first asked for while a load runs has missed the begin; it still
// announces one whole reset.
void tst_VellixPageModel::modelMadeDuringLoad()
{
    QStringList events;
    VellixDocument doc;
    QScopedPointer<QAbstractItemModelTester> tester;
    connect(&doc, &VellixDocument::statusChanged, this, [&](Status status) {
        // The tester doubles as a flag: once it is set, a later Loading status, such as that of a
        // second load, does not connect everything again.
        if (status != Status::Loading || tester)
            return;
        QAbstractListModel *model = doc.pageModel();
        tester.reset(new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [&] { events.append(QStringLiteral("begin")); });
        // The model pointer is captured by value because the local variable is gone when the reset
        // ends.
        connect(model, &QAbstractItemModel::modelReset, this, [&, model] {
            events.append(QStringLiteral("end %1").arg(model->rowCount()));
        });
    });

    QCOMPARE(doc.load(fixturePath(QStringLiteral("a4-two"))), VellixDocument::Error::None);
    QCOMPARE(events, QStringList({ "begin", "end 2" }));
    doc.close();
    QCOMPARE(events, QStringList({ "begin", "end 2", "begin", "end 0" }));
}

void tst_VellixPageModel::rowsVanishWhenDocumentDies()
{
    // Made on the heap so that the test decides when it dies, while the tester and the event list
    // live on.
    auto *doc = new VellixDocument;
    QCOMPARE(doc->load(fixturePath(QStringLiteral("a4-two"))), VellixDocument::Error::None);
    QAbstractListModel *model = doc->pageModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList events;
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [&] { events.append(QStringLiteral("begin")); });
    connect(model, &QAbstractItemModel::modelReset, this, [&, model] {
        events.append(QStringLiteral("end %1").arg(model->rowCount()));
    });
    QPointer<QAbstractListModel> guard(model);

    delete doc;
    QVERIFY(!guard);
    // The reset has to come while the model still exists, so that views drop their rows before the
    // pointer goes null.
    QCOMPARE(events, QStringList({ "begin", "end 0" }));
}

// The decoration of a row always shows the current document's page.
void tst_VellixPageModel::thumbnailsFollowReload()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    QAbstractListModel *model = doc.pageModel();
    const QImage first = comparable(model->index(0).data(Qt::DecorationRole).value<QPixmap>().toImage());
    QCOMPARE(first.size(), QSize(99, 128));
    QCOMPARE(first, comparable(doc.render(0, QSize(99, 128))));

    // Same page size, other content.
    QCOMPARE(doc.load(fixturePath(QStringLiteral("no-labels"))), VellixDocument::Error::None);
    // A new index is taken after every load, since a reset invalidates the earlier ones.
    const QImage second = comparable(model->index(0).data(Qt::DecorationRole).value<QPixmap>().toImage());
    QCOMPARE(second, comparable(doc.render(0, QSize(99, 128))));
    // Shows that the two fixtures really differ. If they looked alike, a stale cached thumbnail
    // would pass the comparison above.
    QVERIFY(second != first);

    // Gone with the document, back with it.
    doc.close();
    QCOMPARE(doc.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    QCOMPARE(comparable(model->index(0).data(Qt::DecorationRole).value<QPixmap>().toImage()), first);
}

// Starts a GUI application, which QPixmap needs before it can be used.
QTEST_MAIN(tst_VellixPageModel)

#include "tst_vellixpagemodel.moc"
