#pragma once
// The simple search window: one line of words, the range (verse or
// chapter), the synonym level and the books.
#include "search/BaseSearchForm.h"
#include "search/requests/SimpleRequest.h"

class QKeyEvent;
class QPlainTextEdit;
class QRadioButton;
class QWheelEvent;

namespace qv {

class TSimpleSearch : public TBaseSearch
{
    Q_OBJECT
public:
    explicit TSimpleSearch(QWidget *parent = nullptr);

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

    // Key and wheel handlers of the words box; true when the event is consumed.
    bool edWordsKeyDown(QKeyEvent *e);
    void edWordsKeyUp(QKeyEvent *e);
    bool edWordsMouseWheel(QWheelEvent *e);

    SimpleForm formState() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TSimpleSearch *SimpleSearch;

} // namespace qv
