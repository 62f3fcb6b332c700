// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "signalrecorder.h"

#include <vellixdocument.h>
#include <vellixpageselector.h>

#include <QtCore/qmetaobject.h>
#include <QtCore/qpointer.h>
#include <QtTest/qtest.h>
#include <QtWidgets/qboxlayout.h>
#include <QtWidgets/qlineedit.h>
#include <QtWidgets/qspinbox.h>

using Status = VellixDocument::Status;

namespace {

// True only if the load reports no error and the status is already Ready on return. Tests can
// therefore use labels and page counts at once, without waiting for a signal.
bool load(VellixDocument &doc, const QString &fixture)
{
    return doc.load(fixturePath(fixture)) == VellixDocument::Error::None && doc.status() == Status::Ready;
}

// The spin box is private to the selector, so it is looked up by object name. Renaming that object
// makes this return null. construction() checks for that, while the other tests use the result
// directly.
QSpinBox *spinBox(VellixPageSelector &selector)
{
    return selector.findChild<QSpinBox *>(QStringLiteral("_q_spinBox"));
}

// What the user sees in the box.
QString shownText(VellixPageSelector &selector)
{
    // Reads the line edit inside the spin box, so a test can compare the text on screen with
    // currentPageLabel() on its own.
    return spinBox(selector)->findChild<QLineEdit *>()->text();
}

} // namespace

// Checks a page selector whose spin box holds a zero-based page index but shows that page's label.
// Each test builds its own selector, so no state passes between tests. Functions ending in _data
// supply the rows that their namesakes fetch. Several tests attach a SignalRecorder after their
// setup and compare the exact order of signals, not just the final values.
class tst_VellixPageSelector : public QObject
{
    Q_OBJECT

private slots:
    void metaObjectInterface();
    void construction();
    void rangeAndLabels_data();
    void rangeAndLabels();
    void typedLabels_data();
    void typedLabels();
    void noDocument();
    void documentSignals();
    void reloadReturnsToFirstPage();
    void currentPageSignals();
};

void tst_VellixPageSelector::metaObjectInterface()
{
    const QMetaObject &mo = VellixPageSelector::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() leaves out what is inherited from the base classes. The list is
    // compared in declaration order, so adding, removing or reordering a signal or slot fails
    // here.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        methods.append(QString::fromLatin1(mo.method(i).methodSignature()));
    QCOMPARE(methods, QStringList({
        "documentChanged(VellixDocument*)",
        "currentPageChanged(int)",
        "currentPageLabelChanged(QString)",
        "setCurrentPage(int)",
    }));

    QStringList properties;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
        properties.append(QString::fromLatin1(mo.property(i).name()));
    QCOMPARE(properties, QStringList({ "document", "currentPage", "currentPageLabel" }));
    // The user property is the one Qt's item delegates and data mappers read and write by default,
    // so it has to be the page index and not the read-only label.
    QCOMPARE(QByteArray(mo.userProperty().name()), QByteArray("currentPage"));
    const QMetaProperty label = mo.property(mo.indexOfProperty("currentPageLabel"));
    QVERIFY(!label.isWritable());
    QCOMPARE(label.notifySignal().name(), QByteArray("currentPageLabelChanged"));
}

void tst_VellixPageSelector::construction()
{
    VellixPageSelector selector;
    QSpinBox *box = spinBox(selector);
    QVERIFY(box);
    QCOMPARE(box->parent(), &selector);
    auto *layout = qobject_cast<QVBoxLayout *>(selector.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->indexOf(box), 0);

    // The spin box's defaults until a document is Ready, and no label without one.
    QCOMPARE(box->minimum(), 0);
    QCOMPARE(box->maximum(), 99);
    QCOMPARE(selector.currentPage(), 0);
    QCOMPARE(selector.currentPageLabel(), QString());
    // The value is 0, yet the box shows no text: without a document there is no label to stand for
    // the number.
    QCOMPARE(shownText(selector), QString());
    QCOMPARE(selector.document(), nullptr);
}

void tst_VellixPageSelector::rangeAndLabels_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("labels");

    QStringList numbers;
    // A document without labels of its own is shown by page number, index plus one: 60 pages give
    // the labels "1" to "60" and a maximum of 59.
    for (int page = 1; page <= 60; ++page)
        numbers.append(QString::number(page));
    QTest::newRow("no labels") << "many-pages" << 59 << numbers;
    QTest::newRow("roman, then decimal") << "labels-roman" << 5
                                         << QStringList({ "i", "ii", "1", "2", "3", "4" });
    QTest::newRow("prefixes") << "labels-prefixed" << 4
                              << QStringList({ "A-5", "A-6", "A-7", "Index", "Index" });
    QTest::newRow("one page") << "letter" << 0 << QStringList({ "1" });
}

// The range is the document's pages, from the first to the last.
void tst_VellixPageSelector::rangeAndLabels()
{
    QFETCH(QString, fixture);
    QFETCH(int, maximum);
    QFETCH(QStringList, labels);

    VellixDocument doc;
    QVERIFY(load(doc, fixture));
    VellixPageSelector selector;
    selector.setDocument(&doc);
    QSpinBox *box = spinBox(selector);
    QCOMPARE(box->minimum(), 0);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(selector.currentPage(), 0);

    // Counting down makes the first step a real move away from page 0, and with several pages page
    // 0 is reached by a change too. Counting up would begin with a call that changes nothing.
    for (int page = labels.size() - 1; page >= 0; --page) {
        selector.setCurrentPage(page);
        QCOMPARE(selector.currentPage(), page);
        QCOMPARE(selector.currentPageLabel(), labels.at(page));
        QCOMPARE(shownText(selector), labels.at(page));
    }

    // Past the last page the box holds at the last page.
    selector.setCurrentPage(maximum + 5);
    QCOMPARE(selector.currentPage(), maximum);
    QCOMPARE(selector.currentPageLabel(), labels.last());
    // Stepping up on the last page must not wrap around to the first.
    box->stepUp();
    QCOMPARE(selector.currentPage(), maximum);
}

void tst_VellixPageSelector::typedLabels_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");  // -1: not taken

    QTest::newRow("label") << "labels-roman" << "ii" << 1;
    // The labels are i, ii, 1, 2, 3, 4, so "3" is found at index 4. The label decides, not the
    // number's value.
    QTest::newRow("blanks around") << "labels-roman" << " 3 " << 4;
    // Indexes 3 and 4 both carry this label, and the lower one wins.
    QTest::newRow("first of equal labels") << "labels-prefixed" << "Index" << 3;
    // The document has six pages, but its decimal labels end at 4, so "6" must not be taken as a
    // page number.
    QTest::newRow("number that is no label") << "labels-roman" << "6" << -1;
    QTest::newRow("text that is no label") << "labels-prefixed" << "A-4" << -1;
    QTest::newRow("another case") << "labels-roman" << "II" << -1;
}

void tst_VellixPageSelector::typedLabels()
{
    QFETCH(QString, fixture);
    QFETCH(QString, typed);
    QFETCH(int, page);

    VellixDocument doc;
    QVERIFY(load(doc, fixture));
    VellixPageSelector selector;
    selector.setDocument(&doc);
    // Page 2 is the target of no row, so a label that is taken always moves the page. A rejected
    // one must return to a page other than the default 0.
    selector.setCurrentPage(2);
    const QString before = selector.currentPageLabel();
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));

    // QSpinBox makes validate() protected, while QAbstractSpinBox has it public, hence the base
    // class pointer.
    QAbstractSpinBox *box = spinBox(selector);
    QString input = typed;
    int pos = 1;
    // Unknown text is Intermediate, not Invalid: a spin box refuses keystrokes that lead to
    // Invalid text, which would stop the user halfway through a label.
    QCOMPARE(box->validate(input, pos), page >= 0 ? QValidator::Acceptable : QValidator::Intermediate);
    // validate() takes both arguments by reference and could rewrite them. The blanks in " 3 "
    // must stay while the user is typing.
    QCOMPARE(input, typed);
    QCOMPARE(pos, 1);

    QLineEdit *edit = box->findChild<QLineEdit *>();
    box->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    // Typed text that is no label stays as typed and is not taken.
    QCOMPARE(edit->text(), typed);
    QTest::keyClick(edit, Qt::Key_Return);
    if (page >= 0) {
        QCOMPARE(selector.currentPage(), page);
        QCOMPARE(selector.currentPageLabel(), doc.pageLabel(page));
    } else {
        QCOMPARE(selector.currentPage(), 2);
        QCOMPARE(selector.currentPageLabel(), before);
    }
}

void tst_VellixPageSelector::noDocument()
{
    VellixPageSelector selector;
    QAbstractSpinBox *box = spinBox(selector);
    QString input = QStringLiteral("anything");
    int pos = 0;
    QCOMPARE(box->validate(input, pos), QValidator::Acceptable);
    // 7 lies within the default range of 0 to 99, so it is kept even though no page exists for it.
    selector.setCurrentPage(7);
    QCOMPARE(selector.currentPage(), 7);
    QCOMPARE(selector.currentPageLabel(), QString());

    // A document that fails to load sets no range.
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("no-pages"))), VellixDocument::Error::InvalidFileFormat);
    selector.setDocument(&doc);
    QCOMPARE(spinBox(selector)->maximum(), 99);
    QCOMPARE(selector.currentPage(), 7);
    QCOMPARE(selector.currentPageLabel(), QString());
    input = QStringLiteral("1");
    // Once a document is set, text must match a label, and this one has none. The same box
    // accepted anything while it had no document.
    QCOMPARE(box->validate(input, pos), QValidator::Intermediate);
}

// The label is announced whenever the shown label changes, also when the page index stays.
void tst_VellixPageSelector::documentSignals()
{
    VellixDocument roman;
    QVERIFY(load(roman, QStringLiteral("labels-roman")));
    VellixDocument many;
    QVERIFY(load(many, QStringLiteral("many-pages")));
    VellixDocument later;
    VellixPageSelector selector;
    SignalRecorder recorder(&selector, SignalRecorder::SkipQObjectSignals);

    selector.setDocument(&roman);
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()", "currentPageLabelChanged(i)" }));
    // The formatted text leaves the pointer argument blank, so the recorded value itself is
    // compared.
    QCOMPARE(recorder.records().at(0).args.at(0).value<VellixDocument *>(), &roman);

    recorder.clear();
    selector.setDocument(&roman);
    QCOMPARE(recorder.count(), 0);

    // Index 0 in both: only the label changes.
    selector.setDocument(&many);
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()", "currentPageLabelChanged(1)" }));

    // Another document's first page replaces page 3.
    selector.setDocument(&roman);
    selector.setCurrentPage(3);
    recorder.clear();
    selector.setDocument(&many);
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()", "currentPageLabelChanged(1)",
                                                 "currentPageChanged(0)" }));
    QCOMPARE(selector.currentPageLabel(), QStringLiteral("1"));

    // Set while loading: the range and the first label follow when it is Ready.
    recorder.clear();
    // The index is 0 already and the new document has no label yet, so the label "1" is cleared
    // and no page change is announced.
    selector.setDocument(&later);
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()", "currentPageLabelChanged()" }));
    recorder.clear();
    QVERIFY(load(later, QStringLiteral("labels-roman")));
    QCOMPARE(recorder.formatted(), QStringList({ "currentPageLabelChanged(i)" }));
    QCOMPARE(spinBox(selector)->maximum(), 5);

    // No document: no label; the range and the index stay.
    selector.setCurrentPage(4);
    recorder.clear();
    selector.setDocument(nullptr);
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()", "currentPageLabelChanged()" }));
    QCOMPARE(selector.document(), nullptr);
    QCOMPARE(selector.currentPage(), 4);
    QCOMPARE(spinBox(selector)->maximum(), 5);
    QCOMPARE(shownText(selector), QString());

    // A document destroyed elsewhere takes its label along.
    auto *doomed = new VellixDocument;
    QVERIFY(load(*doomed, QStringLiteral("labels-prefixed")));
    selector.setDocument(doomed);
    QCOMPARE(selector.currentPageLabel(), QStringLiteral("A-5"));
    recorder.clear();
    delete doomed;
    QCOMPARE(selector.document(), nullptr);
    // Deletion announces only the lost label. documentChanged() is not emitted, although
    // document() is already null.
    QCOMPARE(recorder.formatted(), QStringList({ "currentPageLabelChanged()" }));
    QCOMPARE(selector.currentPageLabel(), QString());
    QString input = QStringLiteral("A-5");
    int pos = 0;
    QCOMPARE(static_cast<QAbstractSpinBox *>(spinBox(selector))->validate(input, pos), QValidator::Acceptable);
}

void tst_VellixPageSelector::reloadReturnsToFirstPage()
{
    VellixDocument doc;
    QVERIFY(load(doc, QStringLiteral("labels-roman")));
    VellixPageSelector selector;
    selector.setDocument(&doc);
    selector.setCurrentPage(3);
    // Created after the setup, so that it records the reload alone.
    SignalRecorder recorder(&selector, SignalRecorder::SkipQObjectSignals);

    QVERIFY(load(doc, QStringLiteral("labels-prefixed")));
    QCOMPARE(selector.currentPage(), 0);
    QCOMPARE(spinBox(selector)->maximum(), 4);
    QCOMPARE(selector.currentPageLabel(), QStringLiteral("A-5"));
    // While closed and loading the page has no label; then the first page's.
    QCOMPARE(recorder.formatted(), QStringList({ "currentPageLabelChanged()", "currentPageLabelChanged(A-5)",
                                                 "currentPageChanged(0)" }));
}

void tst_VellixPageSelector::currentPageSignals()
{
    VellixDocument doc;
    QVERIFY(load(doc, QStringLiteral("labels-roman")));
    VellixPageSelector selector;
    selector.setDocument(&doc);
    SignalRecorder recorder(&selector, SignalRecorder::SkipQObjectSignals);

    selector.setCurrentPage(2);
    selector.setCurrentPage(2);
    selector.setCurrentPage(40);
    selector.setCurrentPage(-3);
    // Four calls give three pairs, each with the label before the index. The repeated 2 is silent,
    // 40 is held at index 5 with label "4", and -3 at index 0 with label "i".
    QCOMPARE(recorder.formatted(), QStringList({ "currentPageLabelChanged(1)", "currentPageChanged(2)",
                                                 "currentPageLabelChanged(4)", "currentPageChanged(5)",
                                                 "currentPageLabelChanged(i)", "currentPageChanged(0)" }));
    QCOMPARE(selector.property("currentPage").toInt(), 0);
    // Writing through the property system must act like the setter: index 1 brings the label "ii".
    QVERIFY(selector.setProperty("currentPage", 1));
    QCOMPARE(selector.property("currentPageLabel").toString(), QStringLiteral("ii"));
}

// Widgets need a QApplication, which this macro creates when Qt Widgets is in use.
QTEST_MAIN(tst_VellixPageSelector)
#include "tst_vellixpageselector.moc"
