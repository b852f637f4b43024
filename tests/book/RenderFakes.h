/*
 * Each FakePanel keeps its own RichDocument and turns every panel call into a field a test can
 * read: a counter, a flag, or the checkpoint index that was looked up. FakeHost owns the panels it
 * creates in a vector and returns raw pointers to them. It finds a panel again by parsing each
 * stored record string back into an IniString and matching it against the request. It also
 * collects logged warnings and counts picture decodes. Pictures are plain byte strings whose size
 * PictureSize reads back out of their own text.
 */
#pragma once
// Fake main window and panels for the rendering tests: panels own their
// documents and record what the engine asked of them.
#include "book/file/BookLoad.h"
#include "book/render/BookHost.h"
#include "book/render/BookRender.h"
#include "foundation/IniStrings.h"
#include "platform/core/RichDocument.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace qvtest {

struct FakePanel : qv::BookPanel {
    qv::RichDocument doc;
    int width = 800;
    bool fnFlag = false;
    bool editor = true;
    int formats = 0;
    int scrolledTo = -1; // item of the checkpoint scrolled to
    int activations = 0;
    QString name, shortName, record;

    qv::RichDocument &Document() override { return doc; }
    int Width() const override { return width; }
    void SetFnFlag() override { fnFlag = true; }
    bool HasEditor() const override { return editor; }
    void FormatAndHome() override { ++formats; }
    // The stored value is whatever findCheckpoint returns for the name, so a test can compare it
    // with the item it expected; it stays -1 until the engine scrolls.
    void ScrollToCheckpoint(const QString &name) override { scrolledTo = doc.findCheckpoint(name); }
    void Activate() override { ++activations; }
};

// Pictures are "PIC" + width + "x" + height; anything else does not decode.
inline QByteArray fakePicture(int w, int h)
{
    // For example, fakePicture(120, 45) gives "PIC120x45", which PictureSize reads back as 120 by
    // 45.
    return "PIC" + QByteArray::number(w) + 'x' + QByteArray::number(h);
}

struct FakeHost : qv::BookHost {
    std::vector<std::unique_ptr<FakePanel>> panels;
    // RenderSettings hands out a copy of this on each call, so a test changes a field here (as the
    // fuzz test does with refrain) before the engine asks.
    qv::BookRenderSettings settings{qv::HyxRefrain::hyxrFirst, QStringLiteral("v9.9"), QStringLiteral("built today")};
    // When set, NewPanel returns nullptr, so a test can drive the engine with a host that opens no
    // panel.
    bool refuseNew = false;

    // The name arguments are ignored. A panel whose stored record does not parse is skipped, and
    // the first panel that ShowRecordsMatch accepts is returned.
    qv::BookPanel *FindPanel(const qv::IniString &rec, const QString &, const QString &) override
    {
        for (auto &p : panels) {
            const auto mine = qv::IniString::FromString(p->record);
            if (mine && qv::ShowRecordsMatch(*mine, rec))
                return p.get();
        }
        return nullptr;
    }
    // The unique_ptr owns the panel, so the returned pointer stays valid when the vector grows;
    // the record is stored as text and only parsed again by FindPanel.
    qv::BookPanel *NewPanel(const qv::IniString &rec, const QString &name, const QString &shortName) override
    {
        if (refuseNew)
            return nullptr;
        auto p = std::make_unique<FakePanel>();
        p->record = rec.ToString();
        p->name = name;
        p->shortName = shortName;
        panels.push_back(std::move(p));
        return panels.back().get();
    }
    // Every panel the engine names must come from NewPanel, because the pointer is cast to
    // FakePanel without a check.
    void RVSetName(qv::BookPanel *panel, const QString &name) override { static_cast<FakePanel *>(panel)->name = name; }
    qv::BookRenderSettings RenderSettings() const override { return settings; }
    QStringList warnings; // what the engine would log
    void LogWarning(const QString &text) override { warnings << text; }
    // This is mutable so that the const PictureSize can still count each call.
    mutable int decodes = 0; // pictures decoded so far
    QSize PictureSize(const QByteArray &b) const override
    {
        ++decodes;
        if (!b.startsWith("PIC"))
            return {};
        // "PIC12x7" gives "12x7", which splits into "12" and "7" and yields 12 by 7. "PIC12" gives
        // a single part and an invalid QSize. Non-numeric parts read as 0.
        const QList<QByteArray> wh = b.mid(3).split('x');
        return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
    }
};

} // namespace qvtest
