// How the settings travel: the settings files into the controls at start-up,
// the controls into the settings model and the main window, and back into the
// files on Save.
#include "customization/hymn/PlayTimeScan.h"
#include "customization/settings/CustomizationForm.h"
#include "customization/settings/OptionRules.h"

#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/RichView.h"
#include "platform/ui/Services.h"
#include "search/ByReferenceForm.h"
#include "viewer/port/MainWindowPort.h"
#include "viewer/styles/ViewerStyles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace qv {

namespace {

const QString kOptionsSection = QStringLiteral("Options");
const QString kOptionsKey = QStringLiteral("Options");
const QString kHyxKey = QStringLiteral("HYX");
const QString kStatusKey = QStringLiteral("LastUpdtCk");

QStringList entriesOf(const QComboBox *c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

void setEntries(QComboBox *c, const QStringList &items, int index)
{
    const QSignalBlocker quiet(c);
    c->clear();
    c->addItems(items);
    c->setCurrentIndex(index);
}

void selectQuietly(QComboBox *c, int index)
{
    const QSignalBlocker quiet(c);
    c->setCurrentIndex(index);
}

void checkQuietly(QCheckBox *c, bool on)
{
    const QSignalBlocker quiet(c);
    c->setChecked(on);
}

std::unique_ptr<IniString> readRecord(const TQXMemIniFile *ini, const QString &key)
{
    if (!ini)
        return nullptr;
    const QString stored = ini->ReadString(kOptionsSection, key, QString());
    if (stored.isEmpty())
        return nullptr;
    return IniString::FromString(key + QLatin1Char('=') + stored);
}

int integerOrThrow(const QString &text)
{
    if (const auto v = config::integerFromText(text))
        return *v;
    throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

QString messageOf(const std::exception &e)
{
    if (const auto *ini = dynamic_cast<const IniFileError *>(&e))
        return ini->message();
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

// One settings entry as it was, so a failed write can be taken back and the
// object keeps what the file holds.
class EntryBackup
{
public:
    EntryBackup(TQXMemIniFile *ini, const QString &key) : ini_(ini), key_(key)
    {
        QStringList keys;
        ini->ReadSection(kOptionsSection, keys);
        existed_ = keys.contains(key);
        value_ = ini->ReadString(kOptionsSection, key, QString());
    }
    void restore() const
    {
        if (existed_)
            ini_->WriteString(kOptionsSection, key_, value_);
        else
            ini_->DeleteKey(kOptionsSection, key_);
    }

private:
    TQXMemIniFile *ini_;
    QString key_;
    bool existed_ = false;
    QString value_;
};

} // namespace

QString TCustomization::BoolString(bool value)
{
    return options::BoolString(value);
}

QStringList TCustomization::InstalledFontFamilies()
{
    return options::InstalledFontFamilies(services().fonts().families());
}

// ---- controls <-> option records ----

options::OptionEntries TCustomization::optionEntries() const
{
    options::OptionEntries e;
    e.display = entriesOf(cbManageDisplay);
    e.panel = entriesOf(cbManagePanel);
    e.mode = entriesOf(cbMode);
    e.fonts = entriesOf(cbManageFont);
    e.sizes = entriesOf(cbManageFontSize);
    e.tvChars = entriesOf(cbTVChars);
    e.history = entriesOf(cbSearchCount);
    e.play = entriesOf(cbVideoPlay);
    e.videoOpt = entriesOf(cbVideoOpt);
    e.refrain = entriesOf(cbRefrain);
    e.copyOpts = entriesOf(cbCopyOpts);
    e.defaultFamily = options::DefaultFamily(QFontInfo(lbTitle->font()).family(), e.fonts);
    return e;
}

options::OptionControls TCustomization::optionControls() const
{
    options::OptionControls c;
    c.display = cbManageDisplay->currentIndex();
    c.panel = cbManagePanel->currentIndex();
    c.mode = cbMode->currentIndex();
    c.font = cbManageFont->currentIndex();
    c.size = cbManageFontSize->currentIndex();
    c.tvChars = cbTVChars->currentIndex();
    c.addtlPaths = edAddtlPaths->text();
    c.play = cbVideoPlay->currentIndex();
    c.videoOpt = cbVideoOpt->currentIndex();
    for (const options::CheckOption &o : options::CheckOptions())
        c.*o.control = (this->*o.box)->isChecked();
    c.copyOpts = cbCopyOpts->currentIndex();
    c.histSearch = cbSearchCount->currentIndex();
    c.histRef = cbRefCount->currentIndex();
    c.refrain = cbRefrain->currentIndex();
    return c;
}

void TCustomization::showOptionControls(const options::OptionControls &c)
{
    selectQuietly(cbManageDisplay, c.display);
    selectQuietly(cbManagePanel, c.panel);
    selectQuietly(cbMode, c.mode);
    selectQuietly(cbManageFont, c.font);
    selectQuietly(cbManageFontSize, c.size);
    selectQuietly(cbTVChars, c.tvChars);
    edAddtlPaths->setText(c.addtlPaths);
    selectQuietly(cbVideoPlay, c.play);
    selectQuietly(cbVideoOpt, c.videoOpt);
    for (const options::CheckOption &o : options::CheckOptions())
        checkQuietly(this->*o.box, c.*o.control);
    selectQuietly(cbCopyOpts, c.copyOpts);
    selectQuietly(cbSearchCount, c.histSearch);
    selectQuietly(cbRefCount, c.histRef);
    selectQuietly(cbRefrain, c.refrain);
}

int TCustomization::copyOptionsChoice() const
{
    return config::copyOptionsFromText(cbCopyOpts->currentText()).value_or(6);
}

void TCustomization::showTime(QLabel *label, const QDateTime &when)
{
    label->setText(when.isValid() ? QLocale::system().toString(when, QLocale::ShortFormat) : QStringLiteral("Never"));
}

// ---- start-up ----

void TCustomization::FormStartup()
{
    btVideoDL->show();
    FormPopulate();
    SettingsChange startUp;
    startUp.kind = SettingsChange::StartUp;
    ConfigurationEvents::instance().announce(startUp);
    reportListenerFailure(startUp);
}

void TCustomization::FormPopulate()
{
    if (init || !HomeIni)
        return;
    lbTitle->setText(QStringLiteral("Quorvellanthine  ") + GetVersion());
    EnsureConfiguration();
    init = true;

    const QStringList families = options::FamilyEntries(InstalledFontFamilies());
    setEntries(cbManageFont, {}, -1);
    BookDesc.clear();

    DisplayModeOptions = AvailableStyleNames();
    std::sort(DisplayModeOptions.begin(), DisplayModeOptions.end());
    setEntries(cbMode, DisplayModeOptions, 0);

    if (!families.isEmpty())
        setEntries(cbManageFont, families, int(families.indexOf(config::fallbackFontFamily(families))));

    Options = readRecord(UserIni.get(), kOptionsKey);
    const options::OptionControls stored = options::ReadOptionsRecord(Options.get(), optionEntries());
    showOptionControls(stored);

    readStatusRecord();

    for (QLineEdit *e : {edAudio, edVideo, edDigitalText, edDigitalLicense, edImages})
        e->clear();
    LastPlaytimes = QDateTime();
    LastExternals = QDateTime();
    showTime(WorkingOn, LastPlaytimes);
    showTime(lbLinks_License, LastExternals);
    readHymnRecord();

    if (edImages->text().isEmpty()) {
        lbImages->hide();
        edImages->parentWidget()->hide(); // the field with its "+"
    }

    SettingsChange first;
    first.firstFill = true;
    first.volume = stored.volume;
    fill(first);
    applyCopyOptionsToReference();
}

void TCustomization::readStatusRecord()
{
    TConfiguration &c = EnsureConfiguration();
    try {
        std::unique_ptr<IniString> status = readRecord(HomeIni.get(), kStatusKey);
        if (!status)
            return;
        const bool hasBooks = status->attr.contains(QStringLiteral("books"));
        if (hasBooks)
            BookDesc = options::BookDescriptions(status->attr.value(QStringLiteral("books")));
        c.replaceLastUpdtCk(std::move(status));
        if (hasBooks && port_)
            port_->updateBooks();
    } catch (const std::exception &) {
        c.replaceLastUpdtCk(std::make_unique<IniString>(kStatusKey));
    }
}

void TCustomization::readHymnRecord()
{
    HYX = readRecord(HomeIni.get(), kHyxKey);
    if (!HYX)
        return;
    const options::HymnResources r = options::ReadHymnRecord(HYX.get());
    edAudio->setText(r.audio);
    edVideo->setText(r.video);
    edDigitalText->setText(r.text);
    edDigitalLicense->setText(r.license);
    edImages->setText(r.images);
    if (r.times.isValid()) {
        LastPlaytimes = r.times;
        showTime(WorkingOn, LastPlaytimes);
    }
    if (r.exts.isValid()) {
        LastExternals = r.exts;
        showTime(lbLinks_License, LastExternals);
    }
    checkQuietly(cbHymns, r.hymns);
    const int licence = cbLicense->findText(r.hlLicense);
    if (!r.hlLicense.isEmpty() && licence >= 0)
        selectQuietly(cbLicense, licence);
}

void TCustomization::applyCopyOptionsToReference()
{
    if (!ByReference)
        return;
    const int formats = copyOptionsChoice();
    for (RichView *rv : ByReference->findChildren<RichView *>())
        rv->setCopyFormats(formats);
}

// ---- storing ----

void TCustomization::RecordOptions()
{
    if (!UserIni || !HomeIni)
        return;
    // The volume belongs to the main window's timer: saving the other options keeps it.
    std::optional<QString> volume;
    if (const auto stored = readRecord(UserIni.get(), kOptionsKey))
        if (stored->attr.contains(QStringLiteral("Volume")))
            volume = stored->attr.value(QStringLiteral("Volume"));
    Options = options::WriteOptionsRecord(optionControls(), optionEntries(), volume);
    {
        const EntryBackup before(UserIni.get(), kOptionsKey);
        UserIni->WriteString(kOptionsSection, kOptionsKey, Options->StoredValue());
        try {
            UserIni->UpdateFile();
        } catch (...) {
            before.restore();
            throw;
        }
    }

    const IniString *status = Configuration ? Configuration->LastUpdtCk.get() : nullptr;
    const QString statusKey = status ? status->name : QString();
    options::HymnResources r;
    r.audio = edAudio->text();
    r.video = edVideo->text();
    r.text = edDigitalText->text();
    r.license = edDigitalLicense->text();
    r.images = edImages->text();
    r.times = LastPlaytimes;
    r.exts = LastExternals;
    r.hymns = cbHymns->isChecked();
    r.hlLicense = cbLicense->currentIndex() > 0 ? cbLicense->currentText() : QString();
    HYX = options::WriteHymnRecord(r, cbLicense->itemText(0));
    {
        const EntryBackup hyxBefore(HomeIni.get(), kHyxKey);
        std::optional<EntryBackup> statusBefore;
        if (!statusKey.isEmpty()) {
            statusBefore.emplace(HomeIni.get(), statusKey);
            HomeIni->WriteString(kOptionsSection, statusKey, status->StoredValue());
        }
        HomeIni->WriteString(kOptionsSection, kHyxKey, HYX->StoredValue());
        try {
            HomeIni->UpdateFile();
        } catch (...) {
            hyxBefore.restore();
            if (statusBefore)
                statusBefore->restore();
            throw;
        }
    }
    SettingsChange change;
    change.stored = true;
    fill(change);
}

void TCustomization::btSaveClick()
{
    try {
        RecordOptions();
    } catch (const std::exception &e) {
        // Nothing was stored: the window stays open with the edits.
        const QString text = QStringLiteral("The settings were not saved.\nError: ") + messageOf(e);
        if (DisplayMemo)
            DisplayMemo->Report(QStringLiteral("Customization"), text);
        else
            ShowErr(text);
        return;
    }
    close();
}

void TCustomization::btCancelClick()
{
    PlayTimesScan().cancel();
    if (port_)
        port_->updateBooks();
    close();
}

// ---- the settings model ----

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

void TCustomization::reportListenerFailure(const SettingsChange &change)
{
    if (!change.failure)
        return;
    loc = change.at;
    try {
        std::rethrow_exception(change.failure);
    } catch (const std::exception &e) {
        reportFailure(messageOf(e), innerMessageOf(e));
    } catch (...) {
        reportFailure(QStringLiteral("unknown error"), {});
    }
}

void TCustomization::FillConfiguration()
{
    SettingsChange change;
    fill(change);
}

void TCustomization::fill(SettingsChange &change)
{
    try {
        loc = QStringLiteral("Create Configuration");
        TConfiguration &c = EnsureConfiguration();

        loc = QStringLiteral("Fill Configuration");
        c.DisplayOption = config::displayArrangementFromText(cbManageDisplay->currentText());
        c.PanelManagement = config::panelManagementFromText(cbManagePanel->currentText());
        c.ControlTop = config::controlTopFor(c.PanelManagement);
        c.DisplayMode = cbMode->currentText();

        loc = QStringLiteral("Addtl paths");
        if (!edAddtlPaths->text().isEmpty())
            c.AddtlPaths = edAddtlPaths->text();
        ConfigFont font;
        font.family = cbManageFont->currentIndex() < 0 ? config::fallbackFontFamily(entriesOf(cbManageFont))
                                                       : cbManageFont->currentText();
        font.size = integerOrThrow(cbManageFontSize->currentText());
        c.Font = font;
        if (const auto chars = config::integerFromText(cbTVChars->currentText()))
            c.TVChars = *chars;
        edAddtlPaths->setText(c.AddtlPaths);

        loc = QStringLiteral("PLAY area");
        c.PlayDisplay = config::playDisplayFromIndex(cbVideoPlay->currentIndex());
        c.AskVideos = config::askVideosFromIndex(cbVideoOpt->currentIndex());
        const QString copy = cbCopyOpts->currentText();
        c.CopyOptions = integerOrThrow(copy.left(copy.indexOf(QLatin1Char('-'))));
        for (const options::CheckOption &o : options::CheckOptions())
            if (o.model)
                c.*o.model = (this->*o.box)->isChecked();
        c.ExtBrowserOverride = c.ExtBrowser;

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
    } catch (const std::exception &e) {
        change.complete = false;
        reportFailure(messageOf(e), innerMessageOf(e));
    } catch (...) {
        change.complete = false;
        reportFailure(QStringLiteral("unknown error"), {});
    }
    // Announced even after a failure: the main window's initial load waits for it.
    ConfigurationEvents::instance().announce(change);
    reportListenerFailure(change);
}

} // namespace qv
