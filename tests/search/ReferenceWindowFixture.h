/*
 * Builds the reference window on the search-window fixture and gives the tests helpers to drive
 * it. SetUp runs the base set-up, then makes the window through CreateWindows, whose factory fills
 * the global ByReference, and fails the test if it stays null. TearDown restores the globals the
 * tests change, deletes the window and clears the pointer before the base tear-down. The helpers
 * click the main window's button and type, press a retrieve button and let events settle, and find
 * reference tabs by their labels.
 */
#pragma once
// The reference window with a real main window and open books, made the way
// start-up makes it.
#include "search/ByReferenceForm.h"
#include "search/reference/Lectionary.h"
#include "search/reference/ReferenceRetrieval.h"
#include "tests/search/SearchWindowFixture.h"

namespace qvtest {

class ReferenceWindowTest : public SearchWindowTest
{
protected:
    void SetUp() override
    {
        SearchWindowTest::SetUp();
        qv::CreateWindows({{QStringLiteral("ByReference"),
                            [this] { return qv::ByReference = qv::TBase::Make<qv::TByReference>(*port); }}});
        ASSERT_NE(qv::ByReference, nullptr);
    }
    void TearDown() override
    {
        // Tests lower these three; they are put back so the next test starts with the usual
        // timeout, pump interval and tab number 1.
        qv::lectionary::TimeoutMs = 10000;
        qv::ReferenceRetrieval::pumpIntervalMs = 25;
        qv::RetrieveTabCounter = 1;
        delete qv::ByReference;
        qv::ByReference = nullptr;
        SearchWindowTest::TearDown();
    }

    // The main window's By Reference button, then text typed into the input.
    void showAndTypeReference(const QString &text)
    {
        viewer->btByRef()->click();
        settle();
        qv::ByReference->Memo1->setFocus();
        QTest::keyClicks(qv::ByReference->Memo1, text);
    }
    void clickRetrieve(bool parallel = false)
    {
        QTest::mouseClick(parallel ? qv::ByReference->btRetrParallel : qv::ByReference->btRetrieve, Qt::LeftButton);
        settle();
    }
    QStringList referenceTabNames() const
    {
        QStringList out;
        for (qv::TAppPanel *p : panels(qv::ptReference))
            out << p->btLabel->text();
        return out;
    }
    qv::TAppPanel *referenceTab(const QString &name) const
    {
        for (qv::TAppPanel *p : panels(qv::ptReference))
            if (p->btLabel->text() == name)
                return p;
        return nullptr;
    }
    QString memoText() const { return qv::ByReference->GetRVText(qv::ByReference->Memo1); }
};

} // namespace qvtest
