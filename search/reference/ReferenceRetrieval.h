#pragma once
// Retrieval by reference: every line of a request looked up in every open
// book and rendered into the main window's tabs: a tab per line and book, one
// combined tab with a heading per hit, or a table with a column per book.
// Lines found nowhere are listed in a tab of their own (or marked in the
// combined tab). Runs on the main thread; messages are handled between
// lines and while tabs are made, so the books and the tabs it writes are
// held busy, and a cancel flag stops it.
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

class Book;
class BookPanel;
class MainWindowPort;
class PanelHold;
class RichView;
class TAppPanel;

// The number from which the next "Retrieve " tab's name is sought.
extern int RetrieveTabCounter;

class ReferenceRetrieval
{
public:
    // The books and the tabs come from port; cancel, when given, stops the
    // run at its next line or book.
    ReferenceRetrieval(MainWindowPort &port, bool tabPer, bool parallel, const std::atomic<bool> *cancel = nullptr);
    ~ReferenceRetrieval();

    // Retrieves the request document's values; true when anything was found.
    bool Run(const QStringList &values);

    // The tabs made, first to last (the not-found tab among them).
    QList<TAppPanel *> tabs() const;

    // Told after each line of a run, with the lines done so far (tests hold
    // a run there).
    static inline std::function<void(int linesDone)> lineDone;

    // The longest the retrieval works between two message pumps (0: after
    // every line).
    static int pumpIntervalMs;

private:
    struct Pair {
        Book *book;
        QList<qint32> tags;
    };
    void line(const QString &text);
    // The view a hit renders into: a new tab named name (tab per item) or the
    // combined tab, spaced from what it holds. False when there is none.
    bool resultTarget(const QString &name, const QStringList &books, const QString &bookAttr, RichView *&view,
                      BookPanel *&bp);
    void heading(RichView *view, Book *bk, const QString &plain);
    void renderHit(Book *bk, const QList<qint32> &tags, const QString &linkRequest, const QString &plain);
    void renderTable(const QList<Pair> &pairs);
    void notFound(const QString &text);
    TAppPanel *newTab(const QString &tab, const QString &name, const QStringList &books, const QString &bookAttr);
    void spaceCombined();
    bool stopped() const;
    void hold(TAppPanel *p);

    MainWindowPort &port_;
    bool tabPer_, parallel_;
    QList<Book *> books_;
    QString request_;
    QString context_;
    QPointer<TAppPanel> combined_, notFound_, first_, lastResult_;
    QPointer<TAppPanel> tableFormatted_; // a tab laid out already (side by side, or a hit's own)
    QList<QPointer<TAppPanel>> tabs_;
    const std::atomic<bool> *cancel_ = nullptr;
    std::vector<std::unique_ptr<PanelHold>> holds_;
    QElapsedTimer sincePump_;
};

} // namespace qv
