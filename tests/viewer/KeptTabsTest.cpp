// Kept tabs in the main window: the keep button stores a tab under
// [OpenPanels] with its document in "SavedTabs", a second press releases it,
// and the customize step re-opens what was kept.
#include "viewer/kept/KeptTabs.h"
#include "book/file/Book.h"
#include "book/writer/BookWriter.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichDocumentFile.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/PostedEvents.h"
#include "tests/support/lib/ProcessMemory.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/KeptReadGate.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/edit/EditCommands.h"
#include "viewer/kept/KeptTabRules.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/menus/MenuForm.h"
#include "viewer/menus/ViewerMenus.h"
#include "viewer/open/OpenTab.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv;

namespace {

const QString kSection = QStringLiteral("OpenPanels");

// A stored record: name, attributes, and optionally one child with attributes.
std::unique_ptr<IniString> record(const QString &name, const QMap<QString, QString> &attrs,
                                  const QString &child = QString(), const QMap<QString, QString> &childAttrs = {})
{
    auto r = std::make_unique<IniString>(name);
    r->attr = attrs;
    if (!child.isEmpty())
        r->CreateChild(child)->attr = childAttrs;
    return r;
}

QString bookEntry(const QString &file)
{
    IniString r(QStringLiteral("Book"));
    r.value << file;
    return r.ToString();
}

// A one-verse book in the home folder, "Kept Bible.quorvel"; its path, empty
// if it could not be written.
QString writeKeptBible()
{
    const QString path = HomePath + QStringLiteral("/Kept Bible.quorvel");
    const QByteArray bytes =
        WriteBookBytes(qvtest::compileSource(QStringLiteral("@name Kept Bible\n@abbrev KB\n@tiers Books; Chapters\n"
                                                            "= Genesis | abbr=Gen\n== Genesis 1 | abbr=1\n"
                                                            "[1] <p>In the beginning.\n")));
    return qvtest::writeFile(path, bytes) ? path : QString();
}

TEST(KeptTabRules, NewKeyFollowsTheLargestNumericKey)
{
    const struct {
        QStringList keys;
        const char *next;
    } cases[] = {
        {{}, "1"},
        {{"1"}, "2"},
        {{"3", "x", "12", "7"}, "13"}, // other keys are ignored
        {{"name", "Book"}, "1"},       // no number at all
        {{"0"}, "1"},                  // the largest must be at least 1
        {{"-5", "-2"}, "1"},
        {{"2", "10", "9"}, "11"}, // compared as numbers, not text
    };
    for (const auto &c : cases)
        EXPECT_EQ(NextKeptKey(c.keys), QLatin1String(c.next)) << c.keys.join(u',').toStdString();
}

TEST(KeptTabRules, BooksAndOtherEntriesAreTakenApartInFileOrder)
{
    const QStringList lines{"3=Book=\"value=a.quorvel\"",
                            "no equals sign",
                            "1=ini=x",
                            "2=Book=\"value=b\"",
                            "4=book=lower case is no book",
                            "5="};
    auto keys = [](const QList<KeptEntry> &entries) {
        QStringList out;
        for (const KeptEntry &e : entries)
            out << e.key + u'|' + e.value;
        return out;
    };
    EXPECT_EQ(keys(KeptEntries(lines, true)), (QStringList{"3|Book=\"value=a.quorvel\"", "2|Book=\"value=b\""}));
    EXPECT_EQ(keys(KeptEntries(lines, false)), (QStringList{"1|ini=x", "4|book=lower case is no book", "5|"}));
}

TEST(KeptTabRules, StoredRecordReopensAsItsPanelKind)
{
    const QString url = QStringLiteral("url"), book = QStringLiteral("Book"), web = QStringLiteral("http://127.0.0.1/");
    const struct {
        std::unique_ptr<IniString> stored;
        PanelType kind;
    } cases[] = {
        {record("ini", {{"Name", "a"}, {"File", "f"}}, "Show", {{book, "_1_"}}), ptRichView},
        {record("ini", {{"Name", "a"}}, "Simple"), ptSearch},
        {record("ini", {{"Name", "a"}}, "Advanced"), ptSearch},
        {record("ini", {{"Name", "a"}}, "ByRef"), ptReference},
        {record("Web", {{url, web}}), ptWeb},
        {record("ini", {{"Name", "a"}}, "Web", {{url, web}}), ptWeb},
        {record("ini", {{"Name", "a"}}), ptRichView},
        {record("ini", {{"Name", "a"}}, "Show"), ptRichView}, // a "Show" without a book is still a reading
        {record("ini", {{"Name", "a"}}, "Other"), ptRichView},
    };
    for (const auto &c : cases) {
        const IniString *child = c.stored->children.size() == 1 ? c.stored->children.front().get() : nullptr;
        EXPECT_EQ(KeptPanelKind(*c.stored, child), c.kind) << c.stored->ToString().toStdString();
    }
}

TEST(KeptTabRules, ADocumentCostsItsItemsAndTableCellsAtEveryDepth)
{
    RichDocument flat;
    flat.addText(QStringLiteral("a"), 0, 0);
    flat.addText(QString(), 0, -1);
    RichDocument withTable = flat;
    RichTable &t = *withTable.table(withTable.addTable(2, 3, 0)); // 6 cells, one of them with 2 items
    t.cell(1, 2).addText(QStringLiteral("x"), 0, 0);
    t.cell(1, 2).addText(QStringLiteral("y"), 0, -1);
    RichDocument nested = withTable;
    nested.table(2)->cell(0, 0).addTable(1, 2, 0); // a table in a cell: 1 item and 2 cells more, a level down
    // Each table around a part counts it three times over.
    const struct {
        const char *name;
        const RichDocument &doc;
        qint64 parts;
    } cases[] = {
        {"empty", RichDocument(), 0},
        {"two items", flat, 2},
        {"a table", withTable, 2 + 1 + 6 * 3 + 2 * 3},
        {"a table in a cell", nested, 2 + 1 + 6 * 3 + 2 * 3 + 1 * 3 + 2 * 9},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeptDocumentParts(c.doc), c.parts) << c.name;
}

namespace {

RichDocument emptyItems(qint64 n)
{
    RichDocument doc;
    doc.reserve(int(n));
    for (qint64 i = 0; i < n; ++i)
        doc.addText(QString(), 0, -1);
    return doc;
}

// A heading and a table of one row whose cell holds n items: the row costs 3 + 3n.
RichDocument oneRow(int n)
{
    RichDocument doc;
    doc.addText(QStringLiteral("heading"), 0, 0);
    RichTable &t = *doc.table(doc.addTable(1, 1, 0));
    for (int i = 0; i < n; ++i)
        t.cell(0, 0).addText(QStringLiteral("w"), 0, -1);
    return doc;
}

// Tables rows x cols, each cell a word and, down to depth, another such table.
void nestTables(RichDocument &doc, int rows, int cols, int depth)
{
    doc.addText(QStringLiteral("word"), 0, 0);
    if (depth <= 0)
        return;
    RichTable &t = *doc.table(doc.addTable(rows, cols, 0));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            nestTables(t.cell(r, c), rows, cols, depth - 1);
}

RichDocument nestedTables(int rows, int cols, int depth)
{
    RichDocument doc;
    nestTables(doc, rows, cols, depth);
    return doc;
}

// A side-by-side retrieval: a verse a row in each of three books' columns.
RichDocument sideBySide(int verses)
{
    RichDocument doc;
    doc.addText(QStringLiteral("******************"), 10, 6);
    RichTable &t = *doc.table(doc.addTable(1 + verses, 3, 0));
    for (int c = 0; c < 3; ++c)
        t.cell(0, c).addText(QStringLiteral("B%1").arg(c), 10, 6);
    for (int r = 1; r <= verses; ++r)
        for (int c = 0; c < 3; ++c) {
            t.cell(r, c).addText(QStringLiteral("%1 ").arg(r), 18, 9);
            t.cell(r, c).addText(QStringLiteral("And the word went out over all the land, verse %1; ").arg(r), 0, -1);
        }
    return doc;
}

// One table row of n cells, a word in each: the row costs 6n.
RichDocument wideRow(int n)
{
    RichDocument doc;
    doc.addText(QStringLiteral("heading"), 0, 0);
    RichTable &t = *doc.table(doc.addTable(1, n, 0));
    for (int c = 0; c < n; ++c)
        t.cell(0, c).addText(QStringLiteral("w"), 0, 0);
    return doc;
}

// What a refusal for a costly row says: the row's cost and the cap, and
// whether nesting is the cause.
QString rowRefusal(bool nested, qint64 cost, qint64 cap)
{
    const QString costs = QStringLiteral("costs %L1 parts, at most %L2 (items and table cells, counted three times "
                                         "over for every table around them)")
                              .arg(cost)
                              .arg(cap);
    return nested ? QStringLiteral("Its tables are nested too deeply to show: one table row, with the tables nested "
                                   "in it, ") +
                        costs
                  : QStringLiteral("One of its table rows is too large to show: it ") + costs;
}

} // namespace

// A document is refused only past a cap, never at it, and the refusal says
// which cap and its cause: a row is said to be nested too deeply only when
// it would fit were its tables not nested.
TEST(KeptTabRules, ADocumentIsRefusedPastACapSayingWhich)
{
    const qint64 parts = KeptTabs::DefaultMaxDocumentParts, step = KeptTabs::DefaultMaxDocumentStep;
    const struct {
        const char *name;
        std::function<RichDocument()> doc;
        qint64 maxParts, maxStep;
        QString refusal; // empty: shown
    } cases[] = {
        {"exactly as many parts as the cap", [&] { return emptyItems(parts); }, parts, step, {}},
        {"a part more than the cap", [&] { return emptyItems(parts + 1); }, parts, step,
         QStringLiteral("It is too large to show: it costs %L1 parts, at most %L2 (items and table cells, counted "
                        "three times over for every table around them)")
             .arg(parts + 1)
             .arg(parts)},
        {"a table row exactly as costly as the cap", [] { return oneRow(199); }, parts, 600, {}},
        {"a table row costlier than the cap", [] { return oneRow(200); }, parts, 600, rowRefusal(false, 603, 600)},
        {"one table row of 30,000 cells", [] { return wideRow(30000); }, parts, step, rowRefusal(false, 180000, step)},
        {"one cell of 100,000 items", [] { return oneRow(100000); }, parts, step, rowRefusal(false, 300003, step)},
        {"a side-by-side retrieval of 5,000 verses", [] { return sideBySide(5000); }, parts, step, {}},
        {"tables nested 16 deep in a few kilobytes", [] { return nestedTables(1, 1, 16); }, parts, step,
         rowRefusal(true, 150663519, step)},
        {"2 x 2 tables nested 5 deep", [] { return nestedTables(2, 2, 5); }, parts, step,
         rowRefusal(true, 282762, step)},
        {"3 x 3 tables nested 5 deep: too large even were they not nested", [] { return nestedTables(3, 3, 5); }, parts,
         step, rowRefusal(false, 10117818, step)},
        {"3 x 3 tables nested 3 deep", [] { return nestedTables(3, 3, 3); }, parts, step, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeptDocumentRefusal(c.doc(), c.maxParts, c.maxStep), c.refusal) << c.name;
}

TEST(KeptTabRules, OnlyFilesDirectlyInTheFolderCount)
{
    qvtest::TempDir tmp;
    const QString saved = tmp.path() + QStringLiteral("/SavedTabs");
    ASSERT_TRUE(QDir().mkpath(saved + QStringLiteral("/inner")));
    const struct {
        QString file;
        bool inside;
    } cases[] = {
        {saved + QStringLiteral("/20260101120000000.rvf"), true},
        {saved + QStringLiteral("/inner/../20260101120000000.rvf"), true},
        {saved + QStringLiteral("/../escaped.rvf"), false},
        {tmp.path() + QStringLiteral("/other.rvf"), false},
        {saved + QStringLiteral("/inner/deeper.rvf"), false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsInsideFolder(c.file, saved), c.inside) << c.file.toStdString();
}

// The check that keeps a start from opening one book twice.
TEST(KeptTabRules, SameBookFileSeesThroughTheWaysOfNamingIt)
{
    qvtest::TempDir tmp;
    const QString book = tmp.path() + QStringLiteral("/books/KJV.quorvel");
    const QString other = tmp.path() + QStringLiteral("/books/WEB.quorvel");
    ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/books/inner")));
    ASSERT_TRUE(qvtest::writeFile(book, "k"));
    ASSERT_TRUE(qvtest::writeFile(other, "w"));
    ASSERT_TRUE(QFile::link(book, tmp.path() + QStringLiteral("/link.quorvel")));
    const QString old = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    const auto back = qScopeGuard([&old] { QDir::setCurrent(old); });
    const struct {
        const char *name;
        QString a, b;
        bool same;
    } cases[] = {
        {"the same text", book, book, true},
        {"relative to the current folder", QStringLiteral("books/KJV.quorvel"), book, true},
        {"through ..", tmp.path() + QStringLiteral("/books/inner/../KJV.quorvel"), book, true},
        {"through a link", tmp.path() + QStringLiteral("/link.quorvel"), book, true},
        {"another book", other, book, false},
        {"a missing file named another way", QStringLiteral("books/Gone.quorvel"),
         tmp.path() + QStringLiteral("/books/Gone.quorvel"), false},
        {"a missing file named the same way", QStringLiteral("/x/Gone.quorvel"), QStringLiteral("/x/Gone.quorvel"),
         true},
        {"nothing", QString(), QString(), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SameBookFile(c.a, c.b), c.same) << c.name;
        EXPECT_EQ(SameBookFile(c.b, c.a), c.same) << c.name;
    }
}

class KeptTabsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1200, 800);
        open = new OpenTab(viewer.get());
        kept = new KeptTabs(viewer.get());
        qvtest::showViewer(*viewer);
        QDir().mkpath(HomePath);
        viewer->ClosingTabs()->setDelays(50, 5);
    }
    void TearDown() override { qvtest::dropViewer(viewer); }

    // A reading tab as a book's retrieval makes it.
    TAppPanel *readingTab(const QString &text, const QString &shortName = QStringLiteral("RB~Gen 1"))
    {
        auto creation = std::make_shared<IniString>(QStringLiteral("Show"));
        creation->attr.insert(QStringLiteral("Book"), QStringLiteral("_1_"));
        creation->value << QStringLiteral("1:1-3");
        QPointer<TabItem> first;
        TAppPanel *p =
            viewer->NewPanel(creation, QStringLiteral("RB~Genesis 1:1-3"), shortName, ptRichView, first, nullptr, true);
        if (p) {
            RichDocument doc;
            doc.addText(text, 0, 0);
            doc.addText(QStringLiteral("a note"), 36, -1);
            p->GetRichView()->setRichDocument(doc);
        }
        return p;
    }
    static TQXMemIniFile stored() { return TQXMemIniFile(UserIni->FileName()); }
    static QString storedValue(const QString &key) { return stored().ReadString(kSection, key, QString()); }
    static QStringList storedKeys()
    {
        QStringList keys;
        stored().ReadSection(kSection, keys);
        return keys;
    }
    static void click(TAppPanel *p) { QTest::mouseClick(p->btKeep, Qt::LeftButton); }
    static void store(const QString &key, const QString &value)
    {
        UserIni->WriteString(kSection, key, value);
        UserIni->UpdateFile();
    }
    static QString writeDocument(const QString &name, const QString &text, int style = 0)
    {
        QDir().mkpath(KeptTabs::SavedTabsPath());
        RichDocument doc;
        doc.addText(text, style, 0);
        const QString path = IO::Combine(KeptTabs::SavedTabsPath(), name);
        EXPECT_TRUE(saveRichDocumentFile(path, doc));
        return path;
    }
    QList<TAppPanel *> panels(PanelType kind) const
    {
        QList<TAppPanel *> out;
        for (TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
            for (int i = 0; i < tc->count(); ++i)
                if (auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject()))
                    if (p->PanelKind == kind && !p->Closing)
                        out << p;
        return out;
    }
    static QString textOf(TAppPanel *p) { return p->GetRichView()->toPlainTextExport(QStringLiteral("\n")); }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
    OpenTab *open = nullptr;
    KeptTabs *kept = nullptr;
};

TEST_F(KeptTabsTest, KeepThenReleaseAReadingTab)
{
    TAppPanel *p = readingTab(QStringLiteral("In the beginning & after"), QStringLiteral("A&B"));
    ASSERT_TRUE(p);
    click(p);

    EXPECT_TRUE(p->KeepPressed);
    EXPECT_EQ(p->KeepID, QStringLiteral("1"));
    EXPECT_EQ(p->btKeepGlyph->imageIndex(), TData::KeepYes);
    const QString file = p->Filename;
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(KeptTabs::SavedTabsPath()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression(QStringLiteral("^\\d{17}\\.rvf$"))))
        << file.toStdString();
    RichDocument saved;
    ASSERT_TRUE(loadRichDocumentFile(file, saved));
    EXPECT_EQ(saved, p->GetRichView()->richDocument());

    // The stored record as the file holds it: names, document and the creation record.
    const auto record = IniString::FromString(storedValue(QStringLiteral("1")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, QStringLiteral("ini"));
    EXPECT_EQ(record->attr.value(QStringLiteral("Name")), QStringLiteral("RB~Genesis 1:1-3"));
    EXPECT_EQ(record->attr.value(QStringLiteral("ShortName")), QStringLiteral("A&B"));
    EXPECT_EQ(record->attr.value(QStringLiteral("File")), file);
    ASSERT_EQ(record->children.size(), 1u);
    EXPECT_EQ(record->children.front()->ToString(), p->Creation->ToString());
    EXPECT_EQ(p->Creation->children.size(), 0u); // the panel's record is left as it was

    // Release: the document, its companion file and the entry go.
    const QString aux = file.left(file.size() - 4) + QStringLiteral(".aux");
    ASSERT_TRUE(qvtest::writeFile(aux, "aux"));
    click(p);
    EXPECT_FALSE(p->KeepPressed);
    EXPECT_TRUE(p->KeepID.isEmpty());
    EXPECT_TRUE(p->Filename.isEmpty());
    EXPECT_EQ(p->btKeepGlyph->imageIndex(), TData::KeepNo);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(aux));
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(KeptTabsTest, KeysFollowTheLargestNumberAndCtrlKKeepsTheFocusedTab)
{
    const QString web = record(QStringLiteral("Web"), {{"url", "http://127.0.0.1/"}})->ToString();
    store(QStringLiteral("7"), web);
    store(QStringLiteral("zz"), web);
    TAppPanel *a = readingTab(QStringLiteral("first"));
    TAppPanel *b = readingTab(QStringLiteral("second"), QStringLiteral("RB~Gen 2"));
    click(a);
    // The keyboard: Ctrl+K in the second tab's view.
    b->GetRichView()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(b->GetRichView(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(a->KeepID, QStringLiteral("8"));
    EXPECT_EQ(b->KeepID, QStringLiteral("9"));
    EXPECT_TRUE(b->KeepPressed);
    EXPECT_NE(a->Filename, b->Filename); // two keeps never share a document
    EXPECT_EQ(storedKeys(), (QStringList{"7", "zz", "8", "9"}));
}

TEST_F(KeptTabsTest, ReleaseDeletesOnlyKeptDocuments)
{
    qvtest::TempDir elsewhere;
    QDir().mkpath(KeptTabs::SavedTabsPath());
    const QString cases[] = {
        elsewhere.path() + QStringLiteral("/notes.rvf"),
        KeptTabs::SavedTabsPath() + QStringLiteral("/../escaped.rvf"),
        KeptTabs::SavedTabsPath() + QStringLiteral("/Bible.quorvel"),
    };
    int key = 1;
    for (const QString &file : cases) {
        ASSERT_TRUE(qvtest::writeFile(file, "keep me"));
        TAppPanel *p = readingTab(QStringLiteral("text"));
        ASSERT_TRUE(p);
        p->KeepPressed = true;
        p->KeepID = QString::number(key);
        p->Filename = file;
        store(p->KeepID, record(QStringLiteral("ini"), {{"File", file}})->ToString());
        click(p);
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_TRUE(storedValue(QString::number(key)).isEmpty()) << file.toStdString(); // the entry still goes
        ++key;
    }
}

TEST_F(KeptTabsTest, ClosingAPanelThatHoldsAnEntryReleasesItWithoutStoringAnother)
{
    // A kept book whose load failed: the panel holds its entry but is not kept.
    store(QStringLiteral("3"), bookEntry(HomePath + QStringLiteral("/Broken.quorvel")));
    TAppPanel *p = readingTab(QStringLiteral("text"));
    p->KeepID = QStringLiteral("3");
    ASSERT_FALSE(p->KeepPressed);
    QTest::mouseClick(p->btClose, Qt::LeftButton);
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(KeptTabsTest, CustomizeReopensKeptTabsKeepsDamagedOnesAndPrunesMissingOnes)
{
    const QString reading =
        writeDocument(QStringLiteral("20260101120000001.rvf"), QStringLiteral("Let there be light"));
    const QString report = writeDocument(QStringLiteral("20260101120000002.rvf"), QStringLiteral("Search 1 hits"), 36);
    const QString damaged = IO::Combine(KeptTabs::SavedTabsPath(), QStringLiteral("20260101120000003.rvf"));
    ASSERT_TRUE(qvtest::writeFile(damaged, QByteArray("\x01\x02 not a document", 18)));
    auto entry = [](const QString &name, const QString &file, const QString &child) {
        const QMap<QString, QString> attrs{{"Name", name}, {"ShortName", name}, {"File", file}};
        const QMap<QString, QString> childAttrs{{"Book", "_1_"}};
        return record(QStringLiteral("ini"), attrs, child,
                      child == QLatin1String("Show") ? childAttrs : QMap<QString, QString>())
            ->ToString();
    };
    const QString unreadable; // an entry with no record at all
    ASSERT_FALSE(IniString::FromString(unreadable));
    store(QStringLiteral("1"), entry(QStringLiteral("RB~Gen 1"), reading, QStringLiteral("Show")));
    store(QStringLiteral("2"), entry(QStringLiteral("Broken"), damaged, QStringLiteral("Show")));
    store(QStringLiteral("3"), entry(QStringLiteral("Gone"), KeptTabs::SavedTabsPath() + QStringLiteral("/gone.rvf"),
                                     QStringLiteral("Show")));
    store(QStringLiteral("4"), entry(QStringLiteral("Search 1"), report, QStringLiteral("Simple")));
    store(QStringLiteral("5"), bookEntry(HomePath + QStringLiteral("/Missing.quorvel")));
    store(QStringLiteral("6"), unreadable);
    const QString passage = writeDocument(QStringLiteral("20260101120000004.rvf"), QStringLiteral("Gen 1:1 passage"));
    store(QStringLiteral("7"), entry(QStringLiteral("Ref 1"), passage, QStringLiteral("ByRef")));

    kept->Customize();
    kept->Customize(); // only the first call acts
    ASSERT_TRUE(qvtest::waitFor([&] { return !kept->reopening(); }));

    const QList<TAppPanel *> readings = panels(ptRichView);
    const QList<TAppPanel *> reports = panels(ptSearch);
    ASSERT_EQ(readings.size(), 1);
    ASSERT_EQ(reports.size(), 1);
    ASSERT_EQ(panels(ptReference).size(), 1); // a reference tab by its record alone
    EXPECT_TRUE(textOf(panels(ptReference).first()).contains(QLatin1String("Gen 1:1 passage")));
    EXPECT_TRUE(textOf(readings.first()).contains(QLatin1String("Let there be light")));
    EXPECT_TRUE(textOf(reports.first()).contains(QLatin1String("Search 1 hits")));
    for (TAppPanel *p : {readings.first(), reports.first()}) {
        EXPECT_TRUE(p->KeepPressed);
        EXPECT_EQ(p->btKeepGlyph->imageIndex(), TData::KeepYes);
    }
    EXPECT_EQ(readings.first()->KeepID, QStringLiteral("1"));
    EXPECT_EQ(readings.first()->Filename, reading);
    EXPECT_EQ(reports.first()->KeepID, QStringLiteral("4"));
    EXPECT_EQ(reports.first()->Creation->name, QStringLiteral("Simple"));
    EXPECT_FALSE(readings.first()->FnFlag);
    EXPECT_TRUE(reports.first()->FnFlag); // a footnote style inside

    // Missing documents and books leave the file; a damaged document's entry
    // stays, as does an unreadable record, for the user.
    EXPECT_EQ(storedKeys(), (QStringList{"1", "2", "4", "6", "7"}));
    EXPECT_TRUE(QFileInfo::exists(damaged)); // the document itself is left alone
    EXPECT_TRUE(viewer->LoadBooksFilled());
    ASSERT_TRUE(DisplayMemo);
    EXPECT_TRUE(DisplayMemo->Memo1->toPlainText().contains(QLatin1String("20260101120000003.rvf")));

    // A re-opened tab released deletes its document and entry.
    click(readings.first());
    EXPECT_FALSE(QFileInfo::exists(reading));
    EXPECT_EQ(storedKeys(), (QStringList{"2", "4", "6", "7"}));
}

// Kept-tab documents the start refuses: not regular files, too large for a
// kept tab, or not readable. Each is named once, none is read, and each entry
// stays kept with its document; only the entry whose document is gone goes.
TEST_F(KeptTabsTest, RefusedDocumentsStayKeptAndOnlyAGoneOneIsDropped)
{
    const QString saved = KeptTabs::SavedTabsPath();
    QDir().mkpath(saved);
    auto in = [&saved](const char *name) { return IO::Combine(saved, QString::fromLatin1(name)); };
    const QString zero = in("20260101120000001.rvf");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString fifo = in("20260101120000002.rvf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = in("20260101120000003.rvf");
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString huge = in("20260101120000004.rvf");
    {
        // A valid start followed by a hole: large on disk in name only.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saveRichDocument(RichDocument()));
        ASSERT_TRUE(f.resize(KeptTabs::MaxDocumentSize + 1));
    }
    const QString folder = in("20260101120000005.rvf");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Small on disk, but more items than a tab may show (a low cap stands for the real one).
    KeptTabs::MaxDocumentParts = 20;
    const auto restore = qScopeGuard([] { KeptTabs::MaxDocumentParts = KeptTabs::DefaultMaxDocumentParts; });
    const QString many = in("20260101120000007.rvf");
    {
        RichDocument doc;
        for (int i = 0; i < 21; ++i)
            doc.addText(QString(), 0, -1);
        ASSERT_TRUE(saveRichDocumentFile(many, doc));
    }
    // Links that cannot be followed: there, but unreadable (root reads any file).
    const QString loop = in("20260101120000008.rvf");
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString good = writeDocument(QStringLiteral("20260101120000006.rvf"), QStringLiteral("Still here"));
    // Its document gone: a link left pointing at nothing.
    const QString gone = in("20260101120000009.rvf");
    ASSERT_TRUE(QFile::link(in("deleted.rvf"), gone));

    const QString refused[] = {zero, fifo, linkToFifo, huge, folder, many, loop};
    QStringList keys;
    QMap<QString, QString> values;
    for (const QString &file : {zero, fifo, linkToFifo, huge, folder, many, loop, good, gone}) {
        const QMap<QString, QString> attrs{{"Name", "T"}, {"ShortName", "T"}, {"File", file}};
        const QString key = QString::number(keys.size() + 1);
        keys << key;
        values.insert(key, record(QStringLiteral("ini"), attrs, QStringLiteral("Show"), {{"Book", "_1_"}})->ToString());
        store(key, values.value(key));
    }

    kept->Customize();
    if (!qvtest::waitFor([&] { return !kept->reopening(); })) {
        // A reader stuck in the FIFO's open: let it go so the failure is reported and the test ends.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        FAIL() << "the start waits on a kept document";
    }

    const QList<TAppPanel *> readings = panels(ptRichView);
    ASSERT_EQ(readings.size(), 1);
    EXPECT_TRUE(textOf(readings.first()).contains(QLatin1String("Still here")));
    keys.removeLast(); // the gone one
    EXPECT_EQ(storedKeys(), keys);
    for (const QString &key : std::as_const(keys))
        EXPECT_EQ(storedValue(key), values.value(key)) << key.toStdString(); // left as they were
    ASSERT_TRUE(DisplayMemo);
    const QString memo = DisplayMemo->Memo1->toPlainText();
    for (const QString &file : refused)
        EXPECT_EQ(memo.count(QFileInfo(file).fileName()), 1) << file.toStdString() << "\n" << memo.toStdString();
    EXPECT_FALSE(memo.contains(QFileInfo(good).fileName()));
    EXPECT_FALSE(memo.contains(QFileInfo(gone).fileName()));
    for (const QString &file : refused)
        EXPECT_TRUE(QFileInfo(file).isSymLink() || QFileInfo::exists(file)) << file.toStdString(); // nothing deleted
}

// Where the read is held when the main window closes, and so where it must
// stand then (bytes, items).
struct HeldRead {
    const char *name;
    RichDocumentProgress from;
    RichDocumentProgress at; // bytes < 0: the whole file
};

void PrintTo(const HeldRead &held, std::ostream *os)
{
    *os << held.name;
}

class KeptReadStopTest : public KeptTabsTest, public ::testing::WithParamInterface<HeldRead>
{};

// The main window closes while a kept document is being read: the read ends
// where it stands, no tab is made after the close, and both entries stay
// kept for the next start.
TEST_P(KeptReadStopTest, TheWindowsCloseStopsTheRead)
{
    RichDocument large; // over three pieces of the file and 2000 items
    for (int i = 0; i < 2000; ++i)
        large.addText(QString(1000, QLatin1Char('a' + i % 26)), 0, i % 10 == 0 ? 0 : -1);
    QDir().mkpath(KeptTabs::SavedTabsPath());
    const QString first = IO::Combine(KeptTabs::SavedTabsPath(), QStringLiteral("20260101120000001.rvf"));
    ASSERT_TRUE(saveRichDocumentFile(first, large));
    ASSERT_GT(QFileInfo(first).size(), 3 * kRichDocumentReadPiece);
    const QString second = writeDocument(QStringLiteral("20260101120000002.rvf"), QStringLiteral("Second"));
    const QMap<QString, QString> values{
        {"1", record(QStringLiteral("ini"), {{"Name", "First"}, {"ShortName", "First"}, {"File", first}})->ToString()},
        {"2",
         record(QStringLiteral("ini"), {{"Name", "Second"}, {"ShortName", "Second"}, {"File", second}})->ToString()}};
    for (auto i = values.cbegin(); i != values.cend(); ++i)
        store(i.key(), i.value());
    ViewerTestAccess::shutdown(*viewer).shutdownPumpMs = 0;
    ViewerTestAccess::shutdown(*viewer).shutdownSleepMs = 0;
    auto gate = std::make_shared<qvtest::KeptReadGate>(GetParam().from);
    const auto unhook = qvtest::holdKeptRead(gate);

    kept->Customize();
    ASSERT_TRUE(qvtest::waitFor([&] { return gate->reached.load(); }));
    const qint64 wholeFile = QFileInfo(first).size();
    EXPECT_EQ(gate->heldAt.bytes, GetParam().at.bytes < 0 ? wholeFile : GetParam().at.bytes);
    EXPECT_EQ(gate->heldAt.items, GetParam().at.items);
    viewer->close();
    gate->release();
    ASSERT_TRUE(qvtest::waitFor([&] { return !kept->reopening(); }));

    EXPECT_EQ(gate->askedAfter.load(), 0); // not one more piece or item
    EXPECT_TRUE(panels(ptRichView).isEmpty());
    EXPECT_EQ(storedKeys(), (QStringList{"1", "2"}));
    for (auto i = values.cbegin(); i != values.cend(); ++i)
        EXPECT_EQ(storedValue(i.key()), i.value());
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_FALSE(DisplayMemo->Memo1->toPlainText().contains(QLatin1String(".rvf")));
}

INSTANTIATE_TEST_SUITE_P(Held, KeptReadStopTest,
                         ::testing::Values(HeldRead{"TheFileOpenBeforeItsFirstPiece", {0, 0}, {0, 0}},
                                           HeldRead{"BetweenTwoPiecesOfTheFile",
                                                    {2 * kRichDocumentReadPiece, 0},
                                                    {2 * kRichDocumentReadPiece, 0}},
                                           HeldRead{"AmongTheItems", {0, 1000}, {-1, 1000}}),
                         [](const ::testing::TestParamInfo<HeldRead> &held) { return std::string(held.param.name); });

// Keeping a tab whose document would be refused at the next start is refused now.
TEST_F(KeptTabsTest, ATabTooLargeToReopenIsNotKept)
{
    // Small caps stand for the real ones: laying out 32 MB would only be slow.
    const auto restore = qScopeGuard([] {
        KeptTabs::MaxDocumentSize = KeptTabs::DefaultMaxDocumentSize;
        KeptTabs::MaxDocumentParts = KeptTabs::DefaultMaxDocumentParts;
    });
    const struct {
        const char *name;
        qint64 maxSize, maxParts;
    } cases[] = {
        {"too many bytes", 4096, KeptTabs::DefaultMaxDocumentParts},
        {"too many items", KeptTabs::DefaultMaxDocumentSize, 1}, // the tab's text and its note
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeptTabs::MaxDocumentSize = c.maxSize;
        KeptTabs::MaxDocumentParts = c.maxParts;
        DisplayMemo->Memo1->clear();
        TAppPanel *p = readingTab(QString(4096, QLatin1Char('a')));
        ASSERT_TRUE(p);
        click(p);
        EXPECT_FALSE(p->KeepPressed);
        EXPECT_TRUE(storedKeys().isEmpty());
        EXPECT_TRUE(QDir(KeptTabs::SavedTabsPath()).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(DisplayMemo->Memo1->toPlainText().contains(QLatin1String("too large")));
    }
}

namespace {

// A kept report of n short items with verse marks, forty to a paragraph: the
// shape of a large search report, whose every item costs its own share.
RichDocument manyShortItems(int n)
{
    RichDocument doc;
    for (int i = 0; i < n; ++i) {
        const int item = doc.addText(QStringLiteral("w%1 ").arg(i), i % 3, i % 40 == 0 ? 0 : -1);
        doc.setItemTag(item, QString(QChar(4)) + QStringLiteral("V%1").arg(i));
    }
    return doc;
}

// A side-by-side retrieval whose every hundredth row holds tables, three deep.
RichDocument retrievalWithNestedTables(int verses)
{
    RichDocument doc = sideBySide(verses);
    RichTable &t = *doc.table(1);
    for (int r = 100; r <= verses; r += 100)
        for (int c = 0; c < t.columns(); ++c)
            nestTables(t.cell(r, c), 2, 2, 2);
    return doc;
}

// Watches the pieces a kept tab is shown in (by their own steps, never the
// clock): each piece posts an event, and the next piece of the showing finds
// it handled, as it does the user's input that came meanwhile. `hold` says
// when no piece may come.
class PieceWatch
{
public:
    explicit PieceWatch(std::function<bool(const RichView &, int steps)> hold = {})
    {
        RichView::pieceGate = [this, hold = std::move(hold)](const RichView &view, int steps) {
            if (hold && hold(view, steps))
                return false;
            if (steps == 0) {
                ++pieces_;
                // Two pieces of one showing (a first piece comes with the call that shows).
                if (events_.posted() > 0 && view.piecesLaidOut() > 0) {
                    ++pairs_;
                    missed_ += events_.waiting();
                }
                events_.post();
            }
            return true;
        };
    }
    ~PieceWatch() { RichView::pieceGate = nullptr; }
    PieceWatch(const PieceWatch &) = delete;
    PieceWatch &operator=(const PieceWatch &) = delete;
    // Pieces that came while an event from before them still waited.
    int missed() const { return missed_; }
    int pairs() const { return pairs_; }
    int pieces() const { return pieces_; }

private:
    int pairs_ = 0, missed_ = 0, pieces_ = 0;
    qvtest::PostedEvents events_;
};

// Pumps until every timer due by now has fired (a timer started later fires later).
void letDueTimersFire()
{
    bool fired = false;
    QTimer::singleShot(100, [&fired] { fired = true; });
    qvtest::waitFor([&fired] { return fired; });
}

} // namespace

// Many short items make a kept report that is small on disk but costly to
// show. The start re-opened such a tab in one go, holding the program for as
// long, and every restyle at start-up left another laid-out copy behind.
class KeptLargeTabTest : public KeptTabsTest
{
protected:
    static constexpr int kItems = 40000;
    static constexpr int kParagraphs = kItems / 40;

    void SetUp() override
    {
        KeptTabsTest::SetUp();
        doc = manyShortItems(kItems);
        QDir().mkpath(KeptTabs::SavedTabsPath());
        file = IO::Combine(KeptTabs::SavedTabsPath(), QStringLiteral("20260101120000001.rvf"));
        keep(doc);
    }
    // The kept report's document and its entry, as keeping it left them.
    void keep(const RichDocument &kept)
    {
        ASSERT_TRUE(saveRichDocumentFile(file, kept));
        const QMap<QString, QString> attrs{{"Name", "Search 1: w"}, {"ShortName", "Search 1"}, {"File", file}};
        store(QStringLiteral("1"), record(QStringLiteral("ini"), attrs, QStringLiteral("Simple"))->ToString());
    }
    // Another start: a new main window, which re-opens what is kept.
    void restart()
    {
        qvtest::dropViewer(viewer);
        KeptTabsTest::SetUp();
    }
    RichView *keptView() const
    {
        const QList<TAppPanel *> reports = panels(ptSearch);
        return reports.size() == 1 ? reports.first()->GetRichView() : nullptr;
    }
    // Re-opens the kept tab and holds its showing after the first piece, while
    // *held: the tab exists and more is to come (null if it came otherwise).
    // The watch keeps the hold for as long as it lives.
    RichView *openHeldAfterFirstPiece(std::optional<PieceWatch> &watch, const std::shared_ptr<bool> &held)
    {
        watch.emplace([held](const RichView &view, int steps) {
            return *held && (view.piecesLaidOut() > 0 || steps >= kItems / 4);
        });
        kept->Customize();
        if (!qvtest::waitFor([&] { return !kept->reopening() && keptView() && keptView()->piecesLaidOut() > 0; }))
            return nullptr;
        RichView *view = keptView();
        return view->piecesPending() ? view : nullptr;
    }
    // The last item laid out so far.
    static int lastShown(RichView *view)
    {
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        return view->posOfCursor(end.position()).item;
    }

    RichDocument doc;
    QString file;
};

TEST_F(KeptLargeTabTest, OpensInPiecesAndKeepsOneLaidOutCopy)
{
    [[maybe_unused]] const long before = qvtest::processStatusKiB("VmRSS"); // unread under the sanitizers
    const PieceWatch watch;
    kept->Customize();
    ASSERT_TRUE(qvtest::waitFor([&] { return !kept->reopening() && keptView() && !keptView()->piecesPending(); }));
    std::printf("[ opened   ] %d items in %d pieces\n", kItems, watch.pieces());
    // The program had its turn between every two pieces, whatever their size.
    EXPECT_EQ(watch.missed(), 0);
    EXPECT_EQ(watch.pairs(), watch.pieces() - 1);

    // The start restyles every tab, as the settings round does twice.
    RichView *view = keptView();
    viewer->RVStyleClone(view);
    viewer->RVStyleClone(view);
    ASSERT_TRUE(qvtest::waitFor([&] { return !view->piecesPending(); }));
    EXPECT_EQ(watch.missed(), 0);
    EXPECT_EQ(view->findChildren<QTextDocument *>().size(), 1);
    // What is shown is the document, to its end: read back from the laid-out text.
    view->selectAll();
    EXPECT_EQ(view->selectionDocument(), doc);
    EXPECT_EQ(lastShown(view), kItems - 1);
    EXPECT_EQ(view->document()->blockCount(), kParagraphs);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Memory per item, the model included (a sanitizer keeps freed blocks).
    const long perItem = (qvtest::processStatusKiB("VmRSS") - before) * 1024 / kItems;
    std::printf("[ memory   ] %ld bytes an item\n", perItem);
    EXPECT_LT(perItem, 3000);
#endif
}

// The user closes the main window while the tab is still being shown: the
// showing stops there, and the tab stays kept for the next start.
TEST_F(KeptLargeTabTest, ACloseTakesEffectWhileItOpens)
{
    ViewerTestAccess::shutdown(*viewer).shutdownPumpMs = 0;
    ViewerTestAccess::shutdown(*viewer).shutdownSleepMs = 0;
    auto held = std::make_shared<bool>(true);
    std::optional<PieceWatch> watch;
    RichView *view = openHeldAfterFirstPiece(watch, held);
    ASSERT_NE(view, nullptr);
    const int pieces = view->piecesLaidOut(), shown = lastShown(view);
    const int characters = view->document()->characterCount();

    viewer->close();
    *held = false; // nothing holds the pieces now but the close
    letDueTimersFire();
    EXPECT_EQ(view->piecesLaidOut(), pieces); // nothing more was laid out
    EXPECT_EQ(view->document()->characterCount(), characters);
    EXPECT_EQ(lastShown(view), shown);
    EXPECT_LT(shown, kItems - 1);                              // the showing stopped short of its end
    EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("1")}); // kept for the next start
}

// A kept side-by-side retrieval with tables nested in its rows: the start
// showed the whole table in one go, holding the program for seconds, and a
// close waited for it. Now it comes a group of rows a piece, the window
// handling events between them, and a close stops it.
TEST_F(KeptLargeTabTest, ATabOfNestedTablesOpensInPiecesAndACloseStopsIt)
{
    const RichDocument tables = retrievalWithNestedTables(1500);
    ASSERT_EQ(KeptDocumentRefusal(tables, KeptTabs::MaxDocumentParts, KeptTabs::MaxDocumentStep), QString());
    keep(tables);
    ViewerTestAccess::shutdown(*viewer).shutdownPumpMs = 0;
    ViewerTestAccess::shutdown(*viewer).shutdownSleepMs = 0;
    // Held after its third piece (each of at most a few steps).
    auto held = std::make_shared<bool>(true);
    const PieceWatch watch(
        [held](const RichView &view, int steps) { return *held && (view.piecesLaidOut() >= 3 || steps >= 8); });
    kept->Customize();
    ASSERT_TRUE(qvtest::waitFor([&] {
        return !kept->reopening() && keptView() && (keptView()->piecesLaidOut() >= 3 || !keptView()->piecesPending());
    }));
    RichView *view = keptView();
    ASSERT_TRUE(view->piecesPending()) << "shown in " << view->piecesLaidOut() << " pieces";
    EXPECT_EQ(watch.missed(), 0);
    EXPECT_EQ(watch.pairs(), 2);
    // Part of the table is shown: its first rows, not its last.
    const RichPos first = view->posOfCursor(view->cursorOfPos({{{1, 1, 0}}, 0, 0}));
    EXPECT_EQ(first, (RichPos{{{1, 1, 0}}, 0, 0}));
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    const int characters = end.position();

    viewer->close();
    *held = false;
    letDueTimersFire();
    EXPECT_EQ(view->piecesLaidOut(), 3);
    EXPECT_EQ(view->document()->characterCount() - 1, characters);
    EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("1")});

    // Shown whole at the next start, it is the document.
    restart();
    ASSERT_EQ(panels(ptSearch).size(), 0);
    kept->Customize();
    ASSERT_TRUE(qvtest::waitFor([&] { return !kept->reopening() && keptView() && !keptView()->piecesPending(); }));
    keptView()->selectAll();
    EXPECT_EQ(keptView()->selectionDocument(), tables);
}

// The start shows a kept document at its caps and refuses one past them,
// telling the user why; a refused tab holds nothing up and stays kept.
TEST_F(KeptLargeTabTest, TheStartShowsADocumentAtItsCapsAndRefusesOnePastThemSayingWhy)
{
    const auto restore = qScopeGuard([] {
        KeptTabs::MaxDocumentParts = KeptTabs::DefaultMaxDocumentParts;
        KeptTabs::MaxDocumentSize = KeptTabs::DefaultMaxDocumentSize;
    });
    const qint64 parts = KeptTabs::DefaultMaxDocumentParts, size = KeptTabs::DefaultMaxDocumentSize;
    const qint64 bytes = saveRichDocument(doc).size();
    const struct {
        const char *name;
        RichDocument doc;
        qint64 maxParts, maxSize;
        QString refusal; // empty: shown
        QString notSaid = {};
    } cases[] = {
        {"exactly as many parts as the cap", doc, kItems, size, {}},
        {"a part more than the cap", doc, kItems - 1, size, QStringLiteral("too large to show")},
        {"tables nested 16 deep in a few kilobytes", nestedTables(1, 1, 16), parts, size,
         QStringLiteral("nested too deeply")},
        {"tables nested 17 deep", nestedTables(1, 1, 17), parts, size,
         QStringLiteral("Error: Rich document nested too deeply: its tables go 17 deep or more, at most 16"),
         QStringLiteral("Damaged")},
        {"one table row of 30,000 cells", wideRow(30000), parts, size,
         QStringLiteral("Error: One of its table rows is too large to show: it costs %L1 parts, at most %L2")
             .arg(180000)
             .arg(KeptTabs::DefaultMaxDocumentStep),
         QStringLiteral("nested")},
        {"exactly as many bytes as the cap", doc, kItems, bytes, {}},
        {"a byte more than the cap", doc, kItems, bytes - 1,
         QStringLiteral("Error: Rich document too large: %L1 bytes, at most %L2").arg(bytes).arg(bytes - 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        DisplayMemo->Memo1->clear(); // what the case before said
        keep(c.doc);
        KeptTabs::MaxDocumentParts = c.maxParts;
        KeptTabs::MaxDocumentSize = c.maxSize;
        kept->Customize();
        ASSERT_TRUE(
            qvtest::waitFor([&] { return !kept->reopening() && (!keptView() || !keptView()->piecesPending()); }));
        const QString memo = DisplayMemo->Memo1->toPlainText();
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(keptView());
            EXPECT_EQ(lastShown(keptView()), c.doc.count() - 1);
            EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("1")});
            EXPECT_FALSE(memo.contains(QFileInfo(file).fileName())) << memo.toStdString();
            continue;
        }
        EXPECT_FALSE(keptView());
        EXPECT_EQ(storedKeys(), QStringList{QStringLiteral("1")}); // refused, yet still kept
        EXPECT_TRUE(memo.contains(QFileInfo(file).fileName())) << memo.toStdString();
        EXPECT_TRUE(memo.contains(c.refusal)) << memo.toStdString();
        if (!c.notSaid.isEmpty()) {
            EXPECT_FALSE(memo.contains(c.notSaid)) << memo.toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(file));
    }
}

// Select All and Copy, by key and by menu line, while a kept tab is still
// being shown: they take the whole document, never the part shown so far.
TEST_F(KeptLargeTabTest, SelectAllAndCopyWhileItOpensTakeTheWholeDocument)
{
    TMenuForm menu;
    new ViewerMenus(viewer.get(), &menu);
    new EditCommands(viewer.get());
    auto held = std::make_shared<bool>(true);
    std::optional<PieceWatch> watch;
    RichView *view = openHeldAfterFirstPiece(watch, held);
    ASSERT_NE(view, nullptr);
    ASSERT_LT(lastShown(view), kItems - 1);
    const QString whole = view->toPlainTextExport(QStringLiteral("\n"));
    ASSERT_TRUE(whole.contains(QStringLiteral("w%1 ").arg(kItems - 1)));
    auto clipboardText = [] {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        return data ? data->text() : QString();
    };
    QApplication::clipboard()->setText(QStringLiteral("probe"));
    const bool clipboard = clipboardText() == QLatin1String("probe");

    // The keys: Ctrl+A, then Ctrl+C.
    QPoint at;
    ASSERT_TRUE(qvtest::richItemPoint(view, 0, at)); // the first piece holds at least this one
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectionDocument(), doc);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    if (clipboard) {
        EXPECT_EQ(clipboardText(), whole);
    }

    // The menu line "A) Select All + copy", chosen by its letter.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at); // the selection goes
    ASSERT_FALSE(view->hasRichSelection());
    QApplication::clipboard()->setText(QStringLiteral("probe"));
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    qvtest::settle();
    ASSERT_TRUE(menu.isVisible());
    ASSERT_TRUE(menu.LineTexts().contains(QStringLiteral("A) Select All + copy")))
        << menu.LineTexts().join(u'|').toStdString();
    QTest::keyClick(menu.Memo, 'a');
    QTest::keyClick(menu.Memo, Qt::Key_Return);
    qvtest::settle();
    EXPECT_EQ(view->selectionDocument(), doc);
    if (clipboard) {
        EXPECT_EQ(clipboardText(), whole);
    }
    EXPECT_TRUE(view->piecesPending()); // all the while, the tab was still being shown

    // Once the rest is laid out, the selection holds it all.
    *held = false;
    ASSERT_TRUE(qvtest::waitFor([&] { return !view->piecesPending(); }));
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    EXPECT_EQ(view->textCursor().selectionStart(), 0);
    EXPECT_EQ(view->textCursor().selectionEnd(), end.position());
}

TEST_F(KeptTabsTest, KeptBooksReopenKeptAndABrokenOneLeavesNoEmptyTab)
{
    const QString good = writeKeptBible();
    ASSERT_FALSE(good.isEmpty());
    const QString broken = HomePath + QStringLiteral("/Broken.quorvel");
    ASSERT_TRUE(qvtest::writeFile(broken, "not a book"));
    IO::InitMaps();
    store(QStringLiteral("1"), bookEntry(broken));
    store(QStringLiteral("2"), bookEntry(good));
    const int tabsBefore = viewer->TabControlLeft()->count();

    ViewerTestAccess::startup(*viewer).initcalled = true;
    kept->Customize();
    ASSERT_TRUE(qvtest::waitFor([&] { return ViewerTestAccess::loading(*viewer).OpeningBooks == 0; }));
    qvtest::settle();

    ASSERT_EQ(viewer->Books().size(), 1);
    Book *b = viewer->Books().first();
    EXPECT_EQ(QFileInfo(b->SourceFile).fileName(), QStringLiteral("Kept Bible.quorvel"));
    auto *host = qobject_cast<TabItem *>(b->HostTab);
    ASSERT_TRUE(host);
    auto *p = qobject_cast<TAppPanel *>(host->tagObject());
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->KeepPressed);
    EXPECT_EQ(p->KeepID, QStringLiteral("2"));
    EXPECT_EQ(p->btKeepGlyph->imageIndex(), TData::KeepYes);

    // The broken book has a panel showing its error or no tab at all, never an empty tab.
    int panelsOrEmpty = 0;
    for (int i = 0; i < viewer->TabControlLeft()->count(); ++i) {
        TabItem *ti = viewer->TabControlLeft()->item(i);
        if (ti != viewer->UtilityTab() && ti != viewer->Layout().PlayTab && !ti->tagObject())
            ++panelsOrEmpty;
    }
    EXPECT_EQ(panelsOrEmpty, 0);
    bool brokenPanel = false;
    for (TAppPanel *q : viewer->TabControlLeft()->findChildren<TAppPanel *>())
        brokenPanel = brokenPanel || q->Filename == broken;
    // Its own panel shows the failure, or the information window says it.
    EXPECT_TRUE(brokenPanel || DisplayMemo->Memo1->toPlainText().contains(QLatin1String("Broken.quorvel")));
    EXPECT_LE(viewer->TabControlLeft()->count(), tabsBefore + 2);

    // Releasing the kept book keeps the book file and its open mark.
    click(p);
    EXPECT_TRUE(QFileInfo::exists(good));
    EXPECT_EQ(storedKeys(), (QStringList{"1"}));
    EXPECT_EQ(p->Filename, good);
}

// A kept entry takes the tab of its book when the book is open already; a
// second entry for that book opens it again, each tab standing for its own.
TEST_F(KeptTabsTest, AnOpenBooksTabTakesOneEntryAndASecondEntryOpensItAgain)
{
    const QString bible = writeKeptBible();
    ASSERT_FALSE(bible.isEmpty());
    IO::InitMaps();
    ViewerTestAccess::startup(*viewer).initcalled = true;
    open->UpdateBooks();
    QCheckBox *box = nullptr;
    for (QCheckBox *cb : open->bookBoxes())
        if (cb->property("TagString").toString().endsWith(QLatin1String("/Kept Bible.quorvel")))
            box = cb;
    ASSERT_TRUE(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QTest::mouseClick(viewer->btOpen(), Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([&] { return viewer->Books().size() == 1; }));
    auto panelOf = [](Book *b) {
        auto *host = qobject_cast<TabItem *>(b->HostTab);
        return host ? qobject_cast<TAppPanel *>(host->tagObject()) : nullptr;
    };
    TAppPanel *opened = panelOf(viewer->Books().first());
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->KeepID.isEmpty());

    store(QStringLiteral("1"), bookEntry(bible));
    store(QStringLiteral("2"), bookEntry(bible));
    kept->Customize();
    ASSERT_TRUE(qvtest::waitFor(
        [&] { return viewer->Books().size() == 2 && ViewerTestAccess::loading(*viewer).OpeningBooks == 0; }));

    EXPECT_TRUE(opened->KeepPressed);
    EXPECT_EQ(opened->KeepID, QStringLiteral("1"));
    EXPECT_EQ(opened->btKeepGlyph->imageIndex(), TData::KeepYes);
    TAppPanel *again = panelOf(viewer->Books().last());
    ASSERT_TRUE(again);
    EXPECT_NE(again, opened);
    EXPECT_TRUE(again->KeepPressed);
    EXPECT_EQ(again->KeepID, QStringLiteral("2"));
    EXPECT_EQ(storedKeys(), (QStringList{"1", "2"}));
}

TEST_F(KeptTabsTest, SplitterPositionsAreRecordedAndApplied)
{
    TViewer::LayoutParts parts = viewer->Layout();
    parts.PanelRight->show();
    parts.PanelBottom->hide();
    qvtest::settle();
    const int width = parts.TabCtrlRect->width();
    parts.PanelTop->setSizes({width / 4, width - width / 4});
    qvtest::settle();
    QStringList remember;
    viewer->RecordAttributes(remember);
    ASSERT_EQ(remember.size(), 2);
    EXPECT_TRUE(remember.at(0).startsWith(QLatin1String("VertSplit=true,0.2"))) << remember.at(0).toStdString();
    EXPECT_TRUE(remember.at(1).startsWith(QLatin1String("HorzSplit=false,"))) << remember.at(1).toStdString();

    // Back from the stored entries: the left panel takes its share of the tab area again.
    parts.PanelTop->setSizes({width / 2, width / 2});
    qvtest::settle();
    viewer->SetAttributes({QStringLiteral("VertSplit=true,0.3000")}, 1.0f, 1.0f);
    qvtest::settle();
    EXPECT_NEAR(parts.PanelTop->sizes().first(), width * 0.3, 3);
    EXPECT_FALSE(parts.PanelRight->isHidden());
}

} // namespace
