/*
 * Each override either hands back what the test filled in (books, paths, words, styles, dark,
 * closingNow) or records the request: appended to a list in call order, or counted. Calls that
 * would make or find panels and hosts return null, so code under test sees no panel. Nothing opens
 * a window or waits. A test sets the inputs before the window under test first calls the port,
 * then reads the lists and counters after.
 */
#pragma once
// A main-window port without a main window: windows under test call it and
// the test reads what they asked. Books and answers are set by the test.
#include "viewer/port/MainWindowPort.h"

#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QStringList>

namespace qvtest {

class FakeMainWindowPort : public qv::MainWindowPort
{
public:
    // What the test sets.
    QList<qv::Book *> books;
    QStringList paths;
    QStringList words;
    QMap<int, int> styles;
    bool dark = false;

    // What the window asked.
    QStringList helpTopics;
    QStringList externalAddresses;
    QStringList pickerCaptions;
    QList<QLineEdit *> pickerEdits;
    int bookListUpdates = 0;
    // Counts both followStyles and installInput calls; only followStyles also records its view in
    // styledViews.
    int followed = 0;
    QList<qv::RichView *> styledViews; // followStyles' views, in order
    bool searchAdvanced = false;

    // The answer closing() gives; the test flips it to drive a window's shutdown path.
    bool closingNow = false;
    bool exists() const override { return true; }
    bool closing() const override { return closingNow; }
    QList<qv::Book *> openBooks() const override { return books; }
    // No panel is ever made: the caller always gets null.
    qv::TAppPanel *newPanel(std::shared_ptr<qv::IniString>, const QString &, const QString &, qv::PanelType) override
    {
        return nullptr;
    }
    // Appends index without changing it, e.g. base "Search" with index 2 gives "Search2".
    QString uniqueTabName(const QString &base, int &index) const override { return base + QString::number(index); }
    void activate(qv::TAppPanel *) override {}
    qv::BookHost *bookHost() override { return nullptr; }
    qv::BookPanel *bookPanel(qv::TAppPanel *) override { return nullptr; }
    void updateBooks() override { ++bookListUpdates; }
    // Case-insensitive prefix filter over words, in their stored order; an empty leading returns
    // every word.
    QStringList wordOptions(const QString &leading) const override
    {
        QStringList out;
        for (const QString &w : words)
            if (w.startsWith(leading, Qt::CaseInsensitive))
                out << w;
        return out;
    }
    void setSearchAdvanced(bool advanced) override { searchAdvanced = advanced; }
    QStringList linkPaths() const override { return paths; }
    void openExternally(const QString &address) override { externalAddresses << address; }
    QMap<int, int> styleMap() const override { return styles; }
    bool styleDark() const override { return dark; }
    void followStyles(qv::RichView *view) override
    {
        ++followed;
        styledViews << view;
    }
    // The callback is stored nowhere and never run; the call only bumps followed.
    void installInput(qv::RichView *, std::function<void()>) override { ++followed; }
    void showHelp(QObject *, const QString &topic, QWidget *) override { helpTopics << topic; }
    void pickFolders(const QString &caption, QLineEdit *edit, const QString &, const QString &) override
    {
        pickerCaptions << caption;
        pickerEdits << edit;
    }

    // The play window.
    qv::ExternalPlayWindow *playWindow = nullptr;
    int mainPlayerStops = 0;
    QList<int> mainVolumes;
    QList<qv::AskVideoOptions> videoChoices;
    void pairPlayWindow(qv::ExternalPlayWindow *window) override { playWindow = window; }
    // Clears the pairing only for the paired window, so unpairing a different window leaves
    // playWindow as it was.
    void unpairPlayWindow(qv::ExternalPlayWindow *window) override
    {
        if (playWindow == window)
            playWindow = nullptr;
    }
    void stopMainPlayer() override { ++mainPlayerStops; }
    void setMainVolume(int value) override { mainVolumes << value; }
    void storeVideoChoice(qv::AskVideoOptions choice) override { videoChoices << choice; }

    // The customization window.
    int updateTabs = 0;
    void updateTab() override { ++updateTabs; }
};

} // namespace qvtest
