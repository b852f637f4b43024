// The picker's folder listings on a worker thread: what one read sees, the
// file checks, how deep a start goes, cancelling, and batches.
#include "customization/tools/picker/FolderScan.h"
#include "customization/tools/picker/PickerRules.h"

#include "FolderFixture.h"
#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>

#include <atomic>
#include <functional>

#include <cstdio>
#include <sys/stat.h>

using namespace qv::picker;
using qvtest::makeDirs;
using qvtest::touchFiles;

namespace {

// Builds the rule the scan checks file names against. The extensions are split on commas, with
// empty parts dropped and the rest lowered, so "mp3,,WAV" gives {"mp3","wav"}. An empty string
// gives no extensions, which counts nothing in the cases below. The caller's folder list is kept
// as one comma-separated string.
std::shared_ptr<const FileRule> makeRule(const QString &regex, const QString &exts, const QString &paths = {})
{
    auto r = std::make_shared<FileRule>();
    r->pattern = std::make_shared<const qv::NamePattern>(regex);
    r->exts = QStringList();
    for (const QString &e : exts.split(u','))
        if (!e.isEmpty())
            r->exts << e.toLower();
    r->paths = paths;
    return r;
}

TEST(FolderScan, ReadFolderSeparatesFoldersFilesAndNeverTakesFolderLinks)
{
    qvtest::TempDir t;
    makeDirs(t.path(), {"a", ".hid", "a/b"});
    touchFiles(t.path(), {"one.mp3", ".secret.mp3"});
    ASSERT_TRUE(QFile::link(t.path() + "/a", t.path() + "/loop"));          // folder link
    ASSERT_TRUE(QFile::link(t.path() + "/one.mp3", t.path() + "/two.mp3")); // file link
    FolderRead r = ReadFolder(t.path());
    ASSERT_TRUE(r.ok);
    // The order of the read is not relied on, so both lists are sorted before they are compared.
    std::sort(r.dirs.begin(), r.dirs.end(), [](auto &x, auto &y) { return x.name < y.name; });
    ASSERT_EQ(r.dirs.size(), 2);
    EXPECT_EQ(r.dirs[0].name, QStringLiteral(".hid"));
    EXPECT_TRUE(r.dirs[0].hidden);
    EXPECT_EQ(r.dirs[1].name, QStringLiteral("a"));
    EXPECT_FALSE(r.dirs[1].hidden);
    r.files.sort();
    // The folder link loop is missing from dirs, while the file link two.mp3 counts as a file. The
    // hidden folder .hid is kept with its mark, but .secret.mp3 is not among the files.
    EXPECT_EQ(r.files, (QStringList{"one.mp3", "two.mp3"}));
    // A folder that cannot be opened gives ok false rather than an empty listing.
    EXPECT_FALSE(ReadFolder(t.path() + "/missing").ok);
}

TEST(FolderScan, FileChecksCountMatchesAndMarkTheCallersFolders)
{
    qvtest::TempDir t;
    const QStringList files{"12 Grace.MP3", "7 Thou.mp3", "notes.txt", "x.wav", "13.mp3x"};
    const struct {
        const char *regex, *exts, *paths;
        bool marked;
        int count;
    } cases[] = {
        {"^\\d+", "mp3", "", true, 2},  {"^\\d+", "mp3,wav", "", true, 2},
        {".", "mp3,wav", "", true, 3},  {".", "*", "", true, 5},
        {"Grace", "wav", "", false, 0}, {"nomatch", "mp3", "/x,/MUSIC", true, 0}, // in the caller's list, case-blind
        {"^\\d+", "", "", false, 0},    {"(", "mp3", "", false, 0},               // a broken pattern matches nothing
    };
    for (const auto &c : cases) {
        // With ^\d+ and mp3 the count is 2. 12 Grace.MP3 and 7 Thou.mp3 match, so the extension is
        // compared case-blind. 13.mp3x fails on its extension, and notes.txt fails on both tests.
        // Each row with a count above zero is marked. The nomatch row is marked with a count of 0
        // only because /music is in the caller's list.
        const FileCheck got = CheckFileNames(*makeRule(c.regex, c.exts, c.paths), "/music", files);
        EXPECT_EQ(got.marked, c.marked) << c.regex << " " << c.exts;
        EXPECT_EQ(got.count, c.count) << c.regex << " " << c.exts;
    }
}

// Collects every batch on the main thread; while `hold` is set it leaves
// them unread, so the worker stops a few batches ahead.
struct Collector {
    // The object the scan delivers its batches and idle reports to, on the main thread.
    QObject context;
    QList<ScanBatch> batches;
    // While set, batches are kept without being handed back, so the worker stops once kMaxUnread
    // of them are unread.
    bool hold = false;
    // The number of batches taken under hold that are not yet handed back with batchTaken.
    int held = 0;
    // Counts the scan's idle reports. Tests wait on it to know the queued starts have ended,
    // cancelled or not.
    std::atomic<int> idles{0};
    // Declared after the fields its callbacks touch, so it is built after them and destroyed
    // before them. Each batch must be handed back with batchTaken, or the worker waits.
    FolderScan scan{&context,
                    [this](const ScanBatch &b) {
                        batches << b;
                        if (hold)
                            ++held;
                        else
                            scan.batchTaken();
                    },
                    [this] { ++idles; }};

    // Hands back every held batch, which lets a held worker go on to its end or to a pending
    // cancel.
    void release()
    {
        hold = false;
        for (; held > 0; --held)
            scan.batchTaken();
    }
    // The parents of the listings flagged done, in arrival order, which the depth tests compare
    // exactly.
    QStringList listed() const
    {
        QStringList out;
        for (const ScanBatch &b : batches)
            for (const Listing &l : b.listings)
                if (l.done)
                    out << l.parent;
        return out;
    }
    // Every child folder reported, in arrival order, whether or not it was listed itself later.
    QStringList found() const
    {
        QStringList out;
        for (const ScanBatch &b : batches)
            for (const Listing &l : b.listings)
                for (const FoundFolder &f : l.children)
                    out << f.path;
        return out;
    }
};

TEST(FolderScan, StartListsDownToItsDepthInSiblingOrderParentsFirst)
{
    qvtest::TempDir t;
    makeDirs(t.path(), {"beta/x/y/z", "Alpha/q", "_u"});
    touchFiles(t.path(), {"beta/x/1 a.mp3", "beta/x/2 b.mp3", "top.mp3"});
    const QString r = t.path();
    const struct {
        int recurse;
        QStringList listed;
    } cases[] = {
        {0, {r}},
        {1, {r, r + "/Alpha", r + "/beta", r + "/_u"}},
        {2, {r, r + "/Alpha", r + "/Alpha/q", r + "/beta", r + "/beta/x", r + "/_u"}},
    };
    // A recurse of 0 lists only the start, 1 adds its children, and 2 adds theirs. So at 2, beta/x
    // is listed and beta/x/y is not. Each parent is listed before its children and before its next
    // sibling, and the siblings come as Alpha, beta, _u.
    for (const auto &c : cases) {
        Collector col;
        // The tree number 7 comes back on each batch. With the fourth field true, the start
        // folder's own files are checked and carried as self on the first batch.
        col.scan.enqueue({ScanStart{7, r, c.recurse, true, makeRule(".", "mp3")}});
        ASSERT_TRUE(qvtest::pumpUntil([&] { return col.idles > 0; }));
        EXPECT_EQ(col.listed(), c.listed) << c.recurse;
        ASSERT_FALSE(col.batches.isEmpty());
        EXPECT_EQ(col.batches.first().tree, 7u);
        EXPECT_TRUE(col.batches.first().selfChecked);
        // Only top.mp3 counts here, because the files of beta/x belong to the check of that child.
        EXPECT_EQ(col.batches.first().self.count, 1); // top.mp3
        EXPECT_EQ(col.batches.first().listings.first().parent, r);
        EXPECT_EQ(col.batches.first().listings.first().children.first().name, QStringLiteral("Alpha"));
    }
    Collector col;
    // With the start's own check off and a recurse of 1, x is only found as a child of beta and
    // never listed. Its two files are still counted.
    col.scan.enqueue({ScanStart{1, r, 1, false, makeRule(".", "mp3")}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return col.idles > 0; }));
    for (const ScanBatch &b : col.batches)
        for (const Listing &l : b.listings)
            for (const FoundFolder &f : l.children) {
                if (f.name == QLatin1String("x")) {
                    EXPECT_EQ(f.check.count, 2);
                }
            }
}

// A search does not go into the kernel's file systems below its start: they are
// shown, unread and unmarked.
TEST(FolderScan, SkippedMountsAreShownButNotEntered)
{
    qvtest::TempDir t;
    makeDirs(t.path(), {"proc/1/task/1", "sys/kernel", "home/me/music"});
    touchFiles(t.path(), {"proc/1/a.mp3", "sys/b.mp3", "home/me/music/c.mp3"});
    const QString r = t.path();
    Collector col;
    ScanStart start{1, r, 24, false, makeRule(".", "mp3")};
    // Skip holds full paths. A folder in it is reported as a child but neither listed nor checked,
    // so sys counts 0 although sys/b.mp3 exists.
    start.skip = std::make_shared<const QSet<QString>>(QSet<QString>{r + "/proc", r + "/sys"});
    col.scan.enqueue({start});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return col.idles > 0; }));
    // Children come after their parent's listing: the three top folders first, then what lies
    // below home.
    EXPECT_EQ(col.found(), (QStringList{r + "/home", r + "/proc", r + "/sys", r + "/home/me", r + "/home/me/music"}));
    EXPECT_EQ(col.listed(), (QStringList{r, r + "/home", r + "/home/me", r + "/home/me/music"}));
    for (const ScanBatch &b : col.batches)
        for (const Listing &l : b.listings)
            for (const FoundFolder &f : l.children)
                EXPECT_EQ(f.check.count, f.name == "music" ? 1 : 0) << f.path.toStdString();
}

// Folder names that are no UTF-8 are read, listed and read again under the
// same bytes; their files are counted.
TEST(FolderScan, NamesThatAreNoUtf8KeepTheirBytes)
{
    qvtest::TempDir t;
    const QByteArray base = QFile::encodeName(t.path());
    const QByteArray odd = base + "/bad\xff\xfe-\xc3";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((odd + "/in\x80side").constData(), 0700), 0);
    FILE *song = std::fopen((odd + "/1 Song\xe9.mp3").constData(), "w");
    ASSERT_NE(song, nullptr);
    std::fclose(song);

    FolderRead top = ReadFolder(t.path());
    ASSERT_EQ(top.dirs.size(), 1);
    // The decoded name, joined to the root, turns back into the exact bytes the folder was made
    // with. That is what lets the folder be read again.
    const QString path = JoinPath(t.path(), top.dirs[0].name);
    EXPECT_EQ(NativeFromName(path), odd);
    FolderRead in = ReadFolder(path);
    ASSERT_TRUE(in.ok);
    ASSERT_EQ(in.files.size(), 1);
    // File names keep their bytes as well, so a file can be opened by the name that was read.
    EXPECT_EQ(NativeFromName(in.files[0]), QByteArray("1 Song\xe9.mp3"));
    ASSERT_EQ(in.dirs.size(), 1);
    EXPECT_EQ(NativeFromName(JoinPath(path, in.dirs[0].name)), odd + "/in\x80side");

    Collector col;
    col.scan.enqueue({ScanStart{1, t.path(), 3, false, makeRule(".", "mp3")}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return col.idles > 0; }));
    // The scan goes down through the odd names by the same round trip. Its first child still
    // counts the one .mp3 file.
    EXPECT_EQ(col.listed(), (QStringList{t.path(), path, JoinPath(path, in.dirs[0].name)}));
    ASSERT_FALSE(col.batches.isEmpty());
    EXPECT_EQ(col.batches.first().listings.first().children.first().check.count, 1);
}

TEST(FolderScan, LinkLoopEndsAndIsNotEntered)
{
    qvtest::TempDir t;
    makeDirs(t.path(), {"a/b"});
    // up points back to a. A scan that followed it would find a/b/up/b and so on down to its
    // depth.
    ASSERT_TRUE(QFile::link(t.path() + "/a", t.path() + "/a/b/up"));
    Collector col;
    col.scan.enqueue({ScanStart{1, t.path(), 24, false, makeRule(".", "*")}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return col.idles > 0; }));
    // The link is not reported at all, so the loop ends at a/b.
    EXPECT_EQ(col.found(), (QStringList{t.path() + "/a", t.path() + "/a/b"}));
}

TEST(FolderScan, CancelStopsTheRunningStartAndDropsWaitingOnes)
{
    qvtest::TempDir t;
    // Each of the 400 folders holds one child, so one full start finds 800 folders.
    for (int i = 0; i < 400; ++i)
        makeDirs(t.path(), {QStringLiteral("d%1/e").arg(i)});
    Collector col;
    col.hold = true;
    col.scan.enqueue(
        {ScanStart{1, t.path(), 24, false, makeRule(".", "*")}, ScanStart{2, t.path(), 24, false, makeRule(".", "*")}});
    // The worker now waits with kMaxUnread batches unread. The cancel below lands while it waits,
    // not after it is done.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return col.held == FolderScan::kMaxUnread; }));
    col.scan.cancel();
    // Handing the batches back wakes the worker so it can see the cancel and report idle.
    col.release();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return col.idles > 0; }));
    EXPECT_FALSE(col.scan.busy());
    // The worker stopped where it waited for the main thread, and the second
    // start never ran.
    EXPECT_LT(col.found().size(), 800);
    for (const ScanBatch &b : col.batches)
        EXPECT_EQ(b.tree, 1u);
    // A new start after a cancel runs in full.
    const int before = int(col.batches.size());
    col.scan.enqueue({ScanStart{3, t.path() + "/d0", 5, false, makeRule(".", "*")}});
    // busy is true as soon as a start is queued, before the worker has taken it.
    EXPECT_TRUE(col.scan.busy());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return col.idles > 1; }));
    QStringList later;
    for (qsizetype i = before; i < col.batches.size(); ++i)
        for (const Listing &l : col.batches[i].listings)
            for (const FoundFolder &f : l.children)
                later << f.path;
    // Only the batches after before are looked at. A recurse of 5 under d0 finds just d0/e.
    EXPECT_EQ(later, QStringList{t.path() + "/d0/e"});
}

TEST(FolderScan, CancelRightAfterEnqueueStillEnds)
{
    qvtest::TempDir t;
    makeDirs(t.path(), {"a/b"});
    // Twenty rounds vary how far the worker got before the cancel. Each must end with exactly one
    // idle report.
    for (int round = 0; round < 20; ++round) {
        Collector col;
        col.scan.enqueue({ScanStart{1, t.path(), 5, false, makeRule(".", "*")}});
        col.scan.cancel(); // the worker may not have taken the start yet
        ASSERT_TRUE(qvtest::pumpUntil([&] { return !col.scan.busy(); })) << round;
        EXPECT_EQ(col.idles, 1);
    }
}

TEST(FolderScan, LargeFolderArrivesInBatchesWithFewUnread)
{
    qvtest::TempDir t;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(QDir().mkdir(t.path() + QStringLiteral("/f%1").arg(i)));
    QObject context;
    int batches = 0;
    int children = 0;
    bool idle = false;
    // The callback cannot name scan while scan is being built, so it reaches it through self. self
    // is set before enqueue, the first point a batch can come.
    FolderScan *self = nullptr;
    FolderScan scan(
        &context,
        [&](const ScanBatch &b) {
            ++batches;
            for (const Listing &l : b.listings)
                children += int(l.children.size());
            // Each batch is handed back at once, so the worker is never held.
            self->batchTaken();
        },
        [&] { idle = true; });
    self = &scan;
    scan.enqueue({ScanStart{1, t.path(), 0, false, makeRule(".", "*")}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return idle; }));
    EXPECT_EQ(children, 1000);
    // 1000 children in no fewer than 1000 / kBatchSize batches.
    EXPECT_GE(batches, 1000 / FolderScan::kBatchSize);
}

// Runs `first` once, just before the main thread takes the scan's first
// wake-up: the worker has posted what it found and nothing of it is shown yet.
class BeforeFirstWake : public QObject
{
public:
    explicit BeforeFirstWake(std::function<void()> first) : first_(std::move(first))
    {
        // The filter is installed on the application, so it sees events for every object, the
        // scan's context included.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~BeforeFirstWake() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool ran = false;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // The scan queues its calls to a plain QObject on the main thread; nothing else here gets queued calls.
        if (!ran && e->type() == QEvent::MetaCall && watched->metaObject() == &QObject::staticMetaObject) {
            // Set before first_ runs, so first_ runs at most once.
            ran = true;
            first_();
        }
        // The event is never swallowed. It is still delivered after first_, which is how the test
        // sees what a stop does to a batch already queued.
        return false;
    }

private:
    std::function<void()> first_;
};

// A stop made while a batch waits in the main thread's queue (the picker
// closed or filled anew) drops that batch: folders of the old listing never
// appear after it.
TEST(FolderScan, FoldersFoundBeforeAStopAreNotShownAfterIt)
{
    qvtest::TempDir t;
    makeDirs(t.path(), {"a", "b", "c"});
    Collector col;
    // stop is called just before the first queued delivery is handled, while the batch sits in the
    // main thread's queue.
    BeforeFirstWake stopFirst([&] { col.scan.stop(); });
    col.scan.enqueue({ScanStart{1, t.path(), 0, false, makeRule(".", "*")}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return stopFirst.ran; }));
    // The queued delivery now runs and must bring nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(col.batches.isEmpty()) << col.found().join(u' ').toStdString();
    // A stop ends without an idle report, unlike a cancel that runs to its end.
    EXPECT_EQ(col.idles, 0);
    EXPECT_FALSE(col.scan.busy());

    // The same folders, started after the stop, are all shown.
    col.batches.clear();
    // A new tree number after the stop. This start is not affected by the dropped batch.
    col.scan.enqueue({ScanStart{2, t.path(), 0, false, makeRule(".", "*")}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return col.idles > 0; }));
    EXPECT_EQ(col.found(), (QStringList{t.path() + "/a", t.path() + "/b", t.path() + "/c"}));
}

TEST(FolderScan, StopJoinsEvenWhileTheMainThreadReadsNothing)
{
    qvtest::TempDir t;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(QDir().mkdir(t.path() + QStringLiteral("/f%1").arg(i)));
    Collector col;
    col.hold = true;
    col.scan.enqueue({ScanStart{1, t.path(), 3, false, makeRule(".", "*")}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return col.held == FolderScan::kMaxUnread; }));
    // No batch is handed back, yet stop returns with the scan no longer busy.
    col.scan.stop(); // the worker waits for unread batches, and still ends
    EXPECT_FALSE(col.scan.busy());
}

} // namespace
