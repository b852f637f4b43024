#pragma once
// The advanced search window: several lines of words (each must be met;
// "," separates alternatives), the word mode, the verse range, the synonym
// level and the books.
#include "search/BaseSearchForm.h"
#include "search/requests/AdvancedRequest.h"

class QKeyEvent;
class QPlainTextEdit;
class QRadioButton;

namespace qv {

class TAdvancedSearch : public TBaseSearch
{
    Q_OBJECT
public:
    explicit TAdvancedSearch(MainWindowPort &port, QWidget *parent = nullptr);

    QLabel *lbDesc2 = nullptr;
    QLabel *lbDesc3 = nullptr;
    QPlainTextEdit *mWords = nullptr;
    QWidget *pnWords = nullptr;
    QLabel *Label4 = nullptr;
    QRadioButton *rbPresent = nullptr;
    QRadioButton *rbInOrder = nullptr;
    QRadioButton *rbExact = nullptr;
    QWidget *pnVerses = nullptr;
    QLabel *Label5 = nullptr;
    QRadioButton *rbVerse = nullptr;
    QRadioButton *rb5Verse = nullptr;
    QRadioButton *rb10Verse = nullptr;
    QRadioButton *rbChapter = nullptr;
    QPushButton *btHelp = nullptr;
    bool activated = false; // the first activation has run

    void btClearClick() override;
    void FormActivate() override;
    void FormCreate() override;
    void XMLtoForm(const QString &xml, bool adjust) override;
    QString FormtoXML() override;
    QString FormtoXMLInner();
    using TBaseSearch::FormPopulate;
    void FormPopulate() override;
    void SearchEnabled() override;
    void FormResize() override;
    void btHelpClick();

    bool mWordsKeyDown(QKeyEvent *e);
    void mWordsKeyUp(QKeyEvent *e);

    AdvancedForm formState() const;

protected:
    bool wordsKeyDown(QKeyEvent *e) override { return mWordsKeyDown(e); }
    void wordsKeyUp(QKeyEvent *e) override { mWordsKeyUp(e); }
    // The layout sizes the memo after the window: the description lines follow it.
    void wordsResized() override { fitDescriptionLines(); }

private:
    void fitDescriptionLines();
};

extern TAdvancedSearch *AdvancedSearch;

} // namespace qv
