#include "customization/settings/CustomizationForm.h"

#include "customization/tools/codec/CodecDownloadForm.h"

#include "foundation/ErrorLog.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/Anchors.h"
#include "platform/ui/Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>
#include <stdexcept>

namespace qv {

TCustomization *Customization = nullptr;

CustomizationHost::~CustomizationHost() = default;

ControlAreaPlacement PlaceControlArea(bool controlTop, bool controlVisible, int controlHeight, int clientHeight)
{
    if (!controlTop)
        return {true, 0, controlVisible ? controlHeight : 0};
    return {false, clientHeight - controlHeight, 0};
}

namespace {

QComboBox *combo(QWidget *parent, const char *name, const QStringList &items, int index)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

QCheckBox *check(QWidget *parent, const char *name, bool on)
{
    auto *c = new QCheckBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(on);
    return c;
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QStringList itemsOf(const QComboBox *c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

int integerOrThrow(const QString &text)
{
    if (const auto v = config::integerFromText(text))
        return *v;
    throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

QString messageOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The message of the exception this one wraps, if any.
QString innerMessageOf(const std::exception &e)
{
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception &inner) {
        return messageOf(inner);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return {};
}

} // namespace

TCustomization::TCustomization(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("Customization"));
    setWindowTitle(QStringLiteral("Customization"));
    // Selections are the settings of a user without stored options.
    cbManageDisplay = combo(this, "cbManageDisplay", config::manageDisplayItems(), 1);
    cbManagePanel = combo(this, "cbManagePanel", config::managePanelItems(), 0);
    cbMode = combo(this, "cbMode", {kDefaultDisplayMode}, 0);
    cbManageFont = combo(this, "cbManageFont", services().fonts().families(), -1);
    cbManageFontSize = combo(this, "cbManageFontSize", config::fontSizeItems(), 1);
    cbTVChars = combo(this, "cbTVChars", config::tvCharsItems(), 4);
    edAddtlPaths = edit(this, "edAddtlPaths");
    cbVideoPlay = combo(this, "cbVideoPlay", config::videoPlayItems(), 0);
    cbRememberDisplay = check(this, "cbRememberDisplay", false);
    cbEnlargeLinks = check(this, "cbEnlargeLinks", false);
    cbVideoOpt = combo(this, "cbVideoOpt", config::videoOptItems(), 1);
    cbCopyOpts = combo(this, "cbCopyOpts", config::copyOptsItems(), 6);
    cbHideFootnotes = check(this, "cbHideFootnotes", false);
    cbStartHelp = check(this, "cbStartHelp", true);
    cbExtBrowser = check(this, "cbExtBrowser", false);
    cbUseEDGE = check(this, "cbUseEDGE", false);
    cbDebug = check(this, "cbDebug", false);
    cbDebug->setVisible(false);
    cbSearchCount = combo(this, "cbSearchCount", config::historyCountItems(), 0);
    cbRefCount = combo(this, "cbRefCount", config::historyCountItems(), 0);
    edAudio = edit(this, "edAudio");
    edVideo = edit(this, "edVideo");
    edDigitalText = edit(this, "edDigitalText");
    edDigitalLicense = edit(this, "edDigitalLicense");
    edImages = edit(this, "edImages");
    cbRefrain = combo(this, "cbRefrain", config::refrainItems(), 0);
    cbHymns = check(this, "cbHymns", false);
    cbLicense = combo(this, "cbLicense", config::licenseItems(), 0);
    mWinCodec = new QLabel(QStringLiteral("Quorvellanthine needs video codecs to play .mp4 | .mov | .mkv | .avi video.  "
                                          "Quorvellanthine recommends either K-Lite Codec-Pack Basic or Shark007."),
                           this);
    mWinCodec->setObjectName(QStringLiteral("mWinCodec"));
    mWinCodec->setWordWrap(true);
    btWinCodec = new QPushButton(QStringLiteral("More Info"), this);
    btWinCodec->setObjectName(QStringLiteral("btWinCodec"));
    btWinCodec->setToolTip(QStringLiteral("Move toward download of K-Lite codecs."));
    connect(btWinCodec, &QPushButton::clicked, this, [this] { btWinCodecClick(); });

    auto *form = new QFormLayout(this);
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != cbDebug)
            form->addRow(w->objectName(), w);
}

TCustomization::~TCustomization()
{
    if (Customization == this)
        Customization = nullptr;
}

void TCustomization::btWinCodecClick()
{
    if (!CodecDownload)
        return;
    CodecDownload->show();
    CodecDownload->raise();
    CodecDownload->activateWindow();
}

void TCustomization::ManageDisplayChange(quint8 type, bool flag)
{
    Q_UNUSED(type);
    Q_UNUSED(flag);
}

void TCustomization::ManagePanelChange() {}

void TCustomization::ManageModeChange() {}

void TCustomization::ManageFontChange() {}

void TCustomization::reportFailure(const QString &message, const QString &inner)
{
    QStringList lines{QStringLiteral("FillConfiguration Last location: ") + loc, QStringLiteral("Error: ") + message};
    if (!inner.isEmpty())
        lines << QStringLiteral("Inner: ") + inner;
    if (DisplayMemo)
        DisplayMemo->Report(QStringLiteral("FillConfiguration"), lines.join(QLatin1Char('\n')));
    else
        ShowErr(lines.join(QLatin1Char('\n')));
}

void TCustomization::FillConfiguration()
{
    try {
        loc = QStringLiteral("Create Configuration");
        TConfiguration &c = EnsureConfiguration();

        loc = QStringLiteral("Fill Configuration");
        c.DisplayOption = config::displayArrangementFromText(cbManageDisplay->currentText());
        c.PanelManagement = config::panelManagementFromText(cbManagePanel->currentText());
        c.ControlTop = config::controlTopFor(c.PanelManagement);
        if (host_) {
            QWidget *control = host_->ControlPlayLayout();
            QWidget *view = host_->MainViewLayout();
            if (control) {
                const QWidget *main = control->parentWidget();
                const ControlAreaPlacement p = PlaceControlArea(c.ControlTop, control->isVisible(),
                                                                control->height(), main ? main->height() : 0);
                control->move(control->x(), p.controlY);
                setAnchors(control, p.controlAtTop ? (Anchors(Anchor::Left) | Anchor::Top | Anchor::Right)
                                                   : (Anchors(Anchor::Left) | Anchor::Right | Anchor::Bottom));
                if (view)
                    view->move(view->x(), p.viewY);
            }
        }
        c.DisplayMode = cbMode->currentText();

        loc = QStringLiteral("Addtl paths");
        if (!edAddtlPaths->text().isEmpty())
            c.AddtlPaths = edAddtlPaths->text();
        ConfigFont font;
        font.family = cbManageFont->currentIndex() < 0 ? config::fallbackFontFamily(itemsOf(cbManageFont))
                                                       : cbManageFont->currentText();
        font.size = integerOrThrow(cbManageFontSize->currentText());
        c.Font = font;
        if (const auto chars = config::integerFromText(cbTVChars->currentText()))
            c.TVChars = *chars;
        edAddtlPaths->setText(c.AddtlPaths);

        loc = QStringLiteral("PLAY area");
        c.PlayDisplay = config::playDisplayFromIndex(cbVideoPlay->currentIndex());
        c.AskVideos = config::askVideosFromIndex(cbVideoOpt->currentIndex());
        c.RememberDisplay = cbRememberDisplay->isChecked();
        c.EnlargeLinks = cbEnlargeLinks->isChecked();
        const QString copy = cbCopyOpts->currentText();
        c.CopyOptions = integerOrThrow(copy.left(copy.indexOf(QLatin1Char('-'))));
        c.HideFootnotes = cbHideFootnotes->isChecked();
        c.StartHelp = cbStartHelp->isChecked();
        c.ExtBrowser = cbExtBrowser->isChecked();
        c.ExtBrowserOverride = cbExtBrowser->isChecked();
        c.UseEdge = cbUseEDGE->isChecked();
        c.DebugInfo = cbDebug->isChecked();

        loc = QStringLiteral("History elements");
        c.HistorySearch = config::historySizeFromText(cbSearchCount->currentText());
        c.HistoryReference = config::historySizeFromText(cbRefCount->currentText());
        c.HYXAudio = edAudio->text();
        c.HYXVideo = edVideo->text();
        c.HYXDigital = edDigitalText->text();
        c.HYXLicense = edDigitalLicense->text();
        c.HYXImages = edImages->text();
        c.HYXRefrain = config::refrainFromIndex(cbRefrain->currentIndex());
        c.HYXLastPlaytimes = LastPlaytimes;
        c.HYXLastLinks = LastExternals;
        c.HYXHymnVideo = cbHymns->isChecked();
        c.HYXHlLicense = cbLicense->currentIndex() < 0 ? cbLicense->itemText(0) : cbLicense->currentText();
        if (host_)
            host_->SetPaths(config::linkKindLines(c.HYXAudio, c.HYXVideo, c.HYXDigital, c.HYXLicense, c.HYXImages));

        loc = QStringLiteral("ManageDisplayChange");
        ManageDisplayChange(255, true);
        loc = QStringLiteral("ManagePanelChange");
        ManagePanelChange();
        loc = QStringLiteral("ManageModeChange");
        ManageModeChange();
        loc = QStringLiteral("ManageFontChange");
        ManageFontChange();
        loc = QStringLiteral("UpdateBooks");
        if (host_) {
            host_->UpdateBooks();
            host_->TabControlLeftResize();
        }
    } catch (const std::exception &e) {
        reportFailure(messageOf(e), innerMessageOf(e));
    } catch (...) {
        reportFailure(QStringLiteral("unknown error"), {});
    }
    if (host_)
        host_->SetInitialLoadCfg();
}

} // namespace qv
