#pragma once
// The simple search window: one line of words, the range (verse or
// chapter), the synonym level and the books.
#include "search/BaseSearchForm.h"
#include "search/requests/SimpleRequest.h"

class QKeyEvent;
class QPlainTextEdit;
class QRadioButton;

namespace qv {

class TSimpleSearch : public TBaseSearch
{
    Q_OBJECT
public:
    explicit TSimpleSearch(MainWindowPort &port, QWidget *parent = nullptr);

    QPlainTextEdit *edWords = nullptr; // a memo used as one line
    QWidget *pnWords = nullptr;
    QLabel *lbRange = nullptr;
    QRadioButton *rbVerse = nullptr;
    QRadioButton *rbChapter = nullptr;
    QPushButton *btHelp = nullptr;
    bool activated = false; // the first activation has run

    void btClearClick() override;
    void FormActivate() override;
    void XMLtoForm(const QString &xml, bool adjust) override;
    QString FormtoXML() override;
    using TBaseSearch::FormPopulate;
    void FormPopulate() override;
    void SearchEnabled() override;
    void btHelpClick();

    // Key handlers of the words box; true when the key is consumed.
    bool edWordsKeyDown(QKeyEvent *e);
    void edWordsKeyUp(QKeyEvent *e);

    SimpleForm formState() const;

protected:
    bool wordsKeyDown(QKeyEvent *e) override { return edWordsKeyDown(e); }
    void wordsKeyUp(QKeyEvent *e) override { edWordsKeyUp(e); }
};

extern TSimpleSearch *SimpleSearch;

} // namespace qv
