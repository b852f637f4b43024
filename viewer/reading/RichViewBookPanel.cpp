#include "viewer/reading/RichViewBookPanel.h"

#include "book/render/ItemTagText.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/RichView.h"

#include <QBuffer>
#include <QImageReader>

namespace qv {

RichViewBookPanel::RichViewBookPanel(RichView *view, QWidget *panel) : view_(view), panel_(panel) {}

RichDocument &RichViewBookPanel::Document()
{
    if (view_)
        return view_->richDocument();
    // The tab closed under a long rendering: the rest goes nowhere.
    static thread_local RichDocument discard;
    discard.clear();
    return discard;
}

int RichViewBookPanel::Width() const
{
    if (panel_)
        return panel_->width();
    return view_ ? view_->width() : 0;
}

void RichViewBookPanel::SetFnFlag()
{
    fnFlag_ = true;
    if (onFnFlag)
        onFnFlag();
}

void RichViewBookPanel::FormatAndHome()
{
    if (!view_)
        return;
    view_->format();
    RichPos home;
    home.item = 0;
    view_->setCaret(home);
}

void RichViewBookPanel::ScrollToCheckpoint(const QString &name)
{
    if (view_)
        view_->scrollToCheckpoint(name);
}

void RichViewBookPanel::Activate()
{
    if (onActivate)
        onActivate();
}

void RichViewBookPanel::InstallItemTagHooks(RichView *view)
{
    view->readHyperlink = RVReadHyperlink;
    // A copied link carries a target another program can follow, or none:
    // the book's own link forms mean nothing outside this program.
    view->writeHyperlink = [](const RichDocument &doc, int item, RichSaveFormat format, QString &target,
                              QString &extras) {
        target.clear();
        RVWriteHyperlink(doc, item, format, target, extras);
    };
    QPointer<RichView> guard(view);
    view->itemHint = [guard](const RichPos &pos) {
        QString hint;
        if (!guard)
            return hint;
        const RichDocument *doc = guard->documentAt(pos.cells);
        if (doc && pos.item >= 0 && pos.item < doc->count())
            itemtag::ItemHint(doc->itemTag(pos.item), &hint);
        return hint;
    };
}

QSize DecodedPictureSize(const QByteArray &bytes, int allocationLimitMiB)
{
    QBuffer buf;
    buf.setData(bytes);
    if (!buf.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buf);
    reader.setAllocationLimit(allocationLimitMiB);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        qint64(size.width()) * size.height() * 4 > qint64(allocationLimitMiB) * 1024 * 1024)
        return {};
    // The header is enough here: the view decodes a picture when it first
    // paints it and shows a grey box for one whose body does not decode.
    return size;
}

} // namespace qv
