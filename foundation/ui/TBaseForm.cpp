/*
 * Gives each program window a stored place, size, state and splitter layout under [Forms] of the
 * per-user settings file, plus Ctrl+F4 closing and static helpers. Once FormCreate has run, resize
 * and close events pass through FormResize and FormClose into RecordSize. RecordSize merges the
 * place, the state and the RecordAttributes entries into the window's node and writes the file.
 * RestoreSize reads the node back when Options carries FormPos and hands the splitter entries to
 * SetAttributes. The frame is not known before the first show, so the outer size waits in
 * pendingOuter_ until finishOuterSize applies it.
 */
#include "foundation/ui/TBaseForm.h"

#include "foundation/Configuration.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/TBaseGeometry.h"
#include "platform/ui/Services.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <exception>

namespace qv {

namespace {
QPointer<TBase> g_main;
bool g_writeFailureReported = false;

const QString kForms = QStringLiteral("Forms");

// Returns null when there is no per-user settings file; otherwise the stored value, empty when
// absent, is rejoined as "key=value" and parsed by IniString::FromString.
std::unique_ptr<IniString> readNode(const QString &section, const QString &key)
{
    std::unique_ptr<IniString> node;
    if (UserIni)
        node = IniString::FromString(key + QLatin1Char('=') + UserIni->ReadString(section, key, QString()));
    return node;
}

QString stateName(Qt::WindowStates s)
{
    if (s & Qt::WindowMinimized)
        return QStringLiteral("Minimized");
    if (s & Qt::WindowMaximized)
        return QStringLiteral("Maximized");
    return QStringLiteral("Normal");
}

bool placesWindows()
{
    // Wayland does not let a program place its windows.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

TBase::TBase(QWidget *parent) : QWidget(parent, Qt::Window) {}

TBase::~TBase() = default;

void TBase::FormCreate()
{
    formCreated_ = true;
    GetHomePath();
    RestoreSize();
}

void TBase::FormClose(bool &accept)
{
    Q_UNUSED(accept);
    RecordSize();
}

void TBase::RecordAttributes(QStringList &remember)
{
    Q_UNUSED(remember);
}

void TBase::SetAttributes(const QStringList &remember, float w, float h)
{
    Q_UNUSED(remember);
    Q_UNUSED(w);
    Q_UNUSED(h);
}

void TBase::FormResize()
{
    RecordSize();
}

void TBase::FormKeyDown(QKeyEvent *event)
{
    // Meta counts as Ctrl here, and the main window ignores the chord; keys left ignored are
    // passed on to QWidget by keyPressEvent.
    const bool ctrl = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (ctrl && event->key() == Qt::Key_F4 && this != g_main.data()) {
        event->accept();
        close();
        return;
    }
    event->ignore();
}

QString TBase::RecordSize()
{
    if (!creating) {
        creating = true;
        return {};
    }
    if (!Configuration || !Configuration->RememberDisplay || !UserIni)
        return {};
    const QString name = objectName();
    std::unique_ptr<IniString> node = readNode(kForms, name);
    if (!node)
        node = std::make_unique<IniString>(name);
    node->attr.insert(QStringLiteral("State"), stateName(windowState()));
    // The place is written only in the normal state, so a maximized or minimized window keeps its
    // last normal place; frameGeometry makes it an outer size, such as "10,20@816,639".
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect outer = frameGeometry();
        node->value = QStringList{geometry::formatPlace({outer.x(), outer.y(), outer.width(), outer.height()})};
    }
    // Remember is cleared first, so an empty list from RecordAttributes drops the old splitter
    // entries instead of keeping them.
    node->attrs.remove(QStringLiteral("Remember"));
    QStringList remember;
    RecordAttributes(remember);
    if (!remember.isEmpty())
        node->attrs.insert(QStringLiteral("Remember"), remember);
    UserIni->WriteString(kForms, name, node->StoredValue());
    try {
        UserIni->UpdateFile();
    } catch (const std::exception &e) {
        // A resize or close must not fail over this; say it once per run.
        if (TellUnreadSettingsFile(e))
            return node->ToString();
        // When TellUnreadSettingsFile returns true, no message is shown here; otherwise only the
        // first failure of the run is reported, with IniFileError's message when the exception is
        // one.
        if (!g_writeFailureReported) {
            g_writeFailureReported = true;
            const QString why = dynamic_cast<const IniFileError *>(&e) ? static_cast<const IniFileError &>(e).message()
                                                                       : QString::fromLocal8Bit(e.what());
            ShowErr(QStringLiteral("Window positions could not be saved: ") + why);
        }
    }
    return node->ToString();
}

void TBase::RestoreSize()
{
    const QString name = objectName();
    // W and H stay 0 unless a place is parsed, and splitterClientSize then yields nothing, so
    // splitter entries are applied only alongside a stored place.
    int W = 0;
    int H = 0;
    const auto options = readNode(QStringLiteral("Options"), QStringLiteral("Options"));
    if (options && options->attr.contains(QStringLiteral("FormPos"))) {
        const auto node = readNode(kForms, name);
        if (node && node->value.size() == 1) {
            if (const auto place = geometry::parsePlace(node->value.first())) {
                W = place->width;
                H = place->height;
                // The place is applied only when a 200 by 80 box at its top-left lies in some work
                // area; W and H are kept for the splitters either way.
                if (geometry::fittingDisplay(DisplayWorkAreas(), place->left, place->top) >= 0) {
                    if (placesWindows())
                        move(place->left, place->top);
                    // Stored sizes are outer sizes; the frame is whatever the window has now.
                    pendingOuter_ = QSize(place->width, place->height);
                    // A frame larger than the stored size gives 0 by 0 rather than a negative
                    // size; pendingOuter_ lets finishOuterSize repeat this once the real frame is
                    // known.
                    const QSize frame = frameGeometry().size() - size();
                    resize((pendingOuter_ - frame).expandedTo(QSize(0, 0)));
                }
            }
        }
        if (node && node->attr.contains(QStringLiteral("State"))) {
            const QString state = node->attr.value(QStringLiteral("State"));
            // Only the second letter is checked: "Maximized" has 'a' and "Normal" has 'o', while
            // "Minimized" has 'i' and leaves the state alone, so a window is never restored
            // minimized.
            if (state.size() > 1 && state[1] == QLatin1Char('a'))
                setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            else if (state.size() > 1 && state[1] == QLatin1Char('o'))
                setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        }
    }
    const auto again = readNode(kForms, name);
    if (again && again->attrs.contains(QStringLiteral("Remember"))) {
        if (const auto client = geometry::splitterClientSize(W, H))
            SetAttributes(again->attrs.value(QStringLiteral("Remember")), client->w, client->h);
    }
}

void TBase::SetScrollBar(const QString &entry, QWidget *a, QWidget *b, QWidget *s, float w, float h)
{
    const auto p = geometry::splitPlacement(entry, w, h);
    if (!p || !a || !b || !s)
        return;
    // A vertical entry sets a's width and the splitter's x, then puts b just right of the
    // splitter; a horizontal one does the same with heights and y.
    if (p->vertical) {
        a->resize(p->firstSize, a->height());
        s->move(p->splitterPos, s->y());
        b->move(s->x() + s->width(), b->y());
    } else {
        a->resize(a->width(), p->firstSize);
        s->move(s->x(), p->splitterPos);
        b->move(b->x(), s->y() + s->height());
    }
    s->setVisible(p->secondShown);
    b->setVisible(p->secondShown);
}

QString TBase::GetHomePath()
{
    return qv::GetHomePath();
}

QString TBase::GetVersion()
{
    return qv::GetVersion();
}

QString TBase::GetVersionBrief()
{
    return qv::GetVersionBrief();
}

void TBase::ShowErr(const QString &msg)
{
    qv::ShowErr(msg);
}

QString TBase::JoinStrings(const QStringList &list, const QString &separator)
{
    return list.join(separator);
}

void TBase::SetMainWindow(TBase *main)
{
    g_main = main;
}

TBase *TBase::MainWindow()
{
    return g_main.data();
}

QList<QRect> TBase::DisplayWorkAreas()
{
    QList<QRect> areas;
    for (const DisplayRect &d : services().displays().layout().displays)
        areas << QRectF(d.left, d.top, d.width, d.height).toAlignedRect();
    return areas;
}

void TBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (formCreated_)
        FormResize();
}

void TBase::closeEvent(QCloseEvent *event)
{
    bool accept = true;
    if (formCreated_)
        FormClose(accept);
    if (accept)
        event->accept();
    else
        event->ignore();
}

void TBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    finishOuterSize();
}

void TBase::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        finishOuterSize();
}

void TBase::finishOuterSize()
{
    // Before the first show the frame is not known: take it off once it is,
    // and while the window is in its normal state.
    if (!pendingOuter_.isValid() || !isVisible() ||
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QSize outer = pendingOuter_;
    // Cleared first, so the stored size is finished only once, even when a zero frame means no
    // resize is made.
    pendingOuter_ = QSize();
    const QSize frame = frameGeometry().size() - size();
    if (!frame.isNull())
        resize((outer - frame).expandedTo(QSize(0, 0)));
}

void TBase::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

} // namespace qv
