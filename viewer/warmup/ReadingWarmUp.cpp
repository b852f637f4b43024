#include "viewer/warmup/ReadingWarmUp.h"

#include "platform/core/RichDocument.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "viewer/main/QuorvRV.h"

#include <QBackingStore>
#include <QEvent>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QWindow>

namespace qv {

namespace {

enum class Stage { Waiting, Running, Ended };
Stage stage = Stage::Waiting;

// What scripture text is made of: every printable ASCII character and the
// usual typographic marks.
const QString &sampleText()
{
    static const QString s = [] {
        QString t;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            t += QChar(c);
        return t + QStringLiteral(" \u2018\u2019\u201C\u201D\u2013\u2014\u2026\u00B6\u00A7");
    }();
    return s;
}

} // namespace

ReadingWarmUp::ReadingWarmUp(TViewer *viewer) : ViewerDuty(viewer)
{
    viewer->installEventFilter(this);
}

ReadingWarmUp::~ReadingWarmUp()
{
    // Cut short: the next main window of the process warms up again.
    if (stage == Stage::Running)
        stage = Stage::Waiting;
}

bool ReadingWarmUp::done()
{
    return stage == Stage::Ended;
}

bool ReadingWarmUp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewer() && event->type() == QEvent::Show && !watchingWindow_) {
        // The window's surface exists once it is shown; its first exposure paints it.
        if (QWindow *w = viewer()->windowHandle()) {
            w->installEventFilter(this);
            watchingWindow_ = true;
        }
    } else if (watchingWindow_ && watched == viewer()->windowHandle() && event->type() == QEvent::Expose) {
        watched->removeEventFilter(this);
        viewer()->removeEventFilter(this);
        watchingWindow_ = false;
        // Queued: the exposure is painted first, and whatever else waits goes before.
        QTimer::singleShot(0, this, [this] { start(); });
    }
    return false;
}

void ReadingWarmUp::start()
{
    if (stage != Stage::Waiting)
        return;
    stage = Stage::Running;
    TViewer *v = viewer();
    view_ = std::make_unique<RichView>();
    v->RVStyleClone(view_.get());
    TabControl *tabs = v->TabControlLeft();
    view_->resize(tabs && !tabs->size().isEmpty() ? tabs->size() : QSize(800, 600));
    QSet<QString> fonts;
    const QList<RichTextStyle> &styles = view_->richStyles().text;
    for (int n = 0; n < styles.size(); ++n) {
        const RichTextStyle &s = styles[n];
        const QString font =
            QStringLiteral("%1|%2|%3|%4|%5").arg(s.family).arg(s.size).arg(s.bold).arg(s.italic).arg(int(s.script));
        if (!s.hidden && !fonts.contains(font)) {
            fonts.insert(font);
            styles_ << n;
        }
    }
    // Painted as the window's surface is, so the glyphs are cached in the
    // form the window draws them.
    QImage::Format format = QImage::Format_RGB32;
    if (QBackingStore *store = v->backingStore())
        if (QPaintDevice *device = store->paintDevice(); device && device->devType() == QInternal::Image)
            format = static_cast<QImage *>(device)->format();
    image_ = QImage(view_->size(), format);
    // The bold face of the tab and panel labels.
    QFont label = v->ConfiguredFont();
    label.setBold(true);
    image_.fill(Qt::white);
    {
        QPainter painter(&image_);
        painter.setFont(label);
        painter.drawText(QPointF(0, 20), sampleText());
    }
    QTimer::singleShot(0, this, &ReadingWarmUp::tick);
}

void ReadingWarmUp::tick()
{
    if (step())
        QTimer::singleShot(0, this, &ReadingWarmUp::tick);
    else
        finish();
}

bool ReadingWarmUp::step()
{
    RichDocument &doc = view_->richDocument();
    doc.clear();
    QRect painted;
    if (!styles_.isEmpty()) {
        doc.addText(sampleText(), styles_.takeFirst(), 0);
        painted = QRect(0, 0, view_->width(), qMin(view_->height(), 120));
    } else if (!tableDone_) {
        // A table as side-by-side retrievals make, tall enough for the scroll bar.
        tableDone_ = true;
        RichTable &table = *doc.table(doc.addTable(2, 2, 0));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                table.cell(r, c).addText(sampleText(), 0, 0);
        for (int i = 0; i < 60; ++i)
            doc.addText(QString::number(i), 0, 0);
        painted = view_->rect();
    } else {
        return false;
    }
    view_->format();
    static_cast<QWidget *>(view_.get())->render(&image_, QPoint(), QRegion(painted));
    return true;
}

void ReadingWarmUp::finish()
{
    view_.reset();
    image_ = QImage();
    stage = Stage::Ended;
}

} // namespace qv
