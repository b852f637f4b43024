/*
 * Builds the books the view tests read and a book host whose panels are real rich views. viewBook
 * compiles source text with the book writer and copies each compiled table into the given Book.
 * ViewHost never finds an existing panel, so every panel request makes a fresh view and its panel.
 */
#pragma once
// Books for the view tests, compiled from source by the book writer and put
// into a Book record by record (the view tests need no word index).
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/render/BookHost.h"
#include "book/writer/BookSource.h"
#include "book/writer/BookWriter.h"
#include "platform/core/RichStyles.h"
#include "platform/ui/RichView.h"
#include "viewer/reading/RichViewBookPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qvtest {

inline bool viewBook(qv::Book &book, const QString &source, const QString &id = QStringLiteral("_1_"))
{
    qv::BookImage image;
    QString error;
    // On a compile failure the writer's error becomes a test failure and the book is left as it
    // was.
    if (!qv::CompileBookSourceText(source, QStringLiteral("view.qvs"), QString(), &image, &error)) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    book.ptrs = image.ptrs;
    book.Chars = image.chars;
    book.Tiers.assign(image.tiers.begin(), image.tiers.end());
    book.Blocks.assign(image.blocks.begin(), image.blocks.end());
    book.Verses.assign(image.verses.begin(), image.verses.end());
    book.Words.assign(image.words.begin(), image.words.end());
    book.Refs.assign(image.refs.begin(), image.refs.end());
    book.id = id;
    book.Name = 0;
    // The abbreviation string follows the name string and one separator, so for the name "Test
    // Bible" (10 characters) Abbrev is 11.
    book.Abbrev = qint32(book.GetStr(0).size()) + 1;
    // With abbreviation KJV and id "_1_" this gives "_KJV__1_".
    book.LinkID = u'_' + book.GetStr(book.Abbrev) + u'_' + book.id;
    book.SourceFile = QStringLiteral("view.quorvel");
    book.LoadResult = true;
    return true;
}

// The engine's host with real rich views (500 x 300, item-tag hooks on),
// each made for a new tab.
struct ViewHost : qv::BookHost {
    // Declared before panels, so the panels, which hold raw pointers to these views, are destroyed
    // first.
    std::vector<std::unique_ptr<qv::RichView>> views;
    std::vector<std::unique_ptr<qv::RichViewBookPanel>> panels;
    // Always null, so every request falls through to NewPanel and gets a new tab.
    qv::BookPanel *FindPanel(const qv::IniString &, const QString &, const QString &) override { return nullptr; }
    qv::BookPanel *NewPanel(const qv::IniString &, const QString &, const QString &) override
    {
        auto v = std::make_unique<qv::RichView>();
        v->setRichStyles(qv::RichStyleSheet::standard(false));
        v->resize(500, 300);
        qv::RichViewBookPanel::InstallItemTagHooks(v.get());
        // The panel gets the raw view pointer, while the views vector keeps the view alive.
        panels.push_back(std::make_unique<qv::RichViewBookPanel>(v.get()));
        views.push_back(std::move(v));
        return panels.back().get();
    }
    void RVSetName(qv::BookPanel *, const QString &) override {}
    qv::BookRenderSettings RenderSettings() const override { return {qv::HyxRefrain::hyxrFirst, QString(), QString()}; }
    QSize PictureSize(const QByteArray &b) const override { return qv::DecodedPictureSize(b); }
};

} // namespace qvtest
