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
#include "foundation/TextRules.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/Services.h"
#include "viewer/port/MainWindowPort.h"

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

// Every record lives in the one section; the options record is kept in the user file, the
// hymn-resource and status records in the home file.
const QString kOptionsSection = QStringLiteral("Options");
const QString kOptionsKey = QStringLiteral("Options");
const QString kHyxKey = QStringLiteral("HYX");
const QString kStatusKey = QStringLiteral("LastUpdtCk");

// The text fields the options and the hymn-resource record keep, by the
// names their labels show.
const struct {
    // A pointer to the window's member, read through this->* when RecordOptions checks the fields.
    QLineEdit *TCustomization::*edit;
    const char *name;
} kStoredFields[] = {
    {&TCustomization::edAddtlPaths, "Addt'l .quorvel"},    {&TCustomization::edAudio, "Audio path(s)"},
    {&TCustomization::edVideo, "Video path(s)"},           {&TCustomization::edDigitalText, "Digital Text path"},
    {&TCustomization::edDigitalLicense, "Stream License"}, {&TCustomization::edImages, "Image path"},
};

// The item texts in order; the option records store indexes into these lists, so they must be read
// after the combo boxes are filled.
QStringList entriesOf(const QComboBox *c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

void setEntries(QComboBox *c, const QStringList &items, int index)
{
    // Signals are blocked so clearing and refilling during population runs none of the box's
    // change handlers; an index of -1 leaves nothing selected.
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
    // An absent file or an empty stored value gives null; otherwise the value is parsed together
    // with its key as one key=value text.
    const QString stored = ini->ReadString(kOptionsSection, key, QString());
    if (stored.isEmpty())
        return nullptr;
    return IniString::FromString(key + QLatin1Char('=') + stored);
}

QString messageOf(const std::exception &e)
{
    // IniFileError carries its own message; any other exception's what() is taken as UTF-8.
    if (const auto *ini = dynamic_cast<const IniFileError *>(&e))
        return ini->message();
    return QString::fromUtf8(e.what());
}

// The message of the exception this one wraps, if any.
QString innerMessageOf(const std::exception &e)
{
    try {
        // rethrow_if_nested throws only when e wraps another exception; a plain exception returns
        // here and yields an empty string.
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
    // The key list is read because ReadString cannot tell an absent key from an empty value.
    EntryBackup(TQXMemIniFile *ini, const QString &key) : ini_(ini), key_(key)
    {
        QStringList keys;
        ini->ReadSection(kOptionsSection, keys);
        existed_ = keys.contains(key);
        value_ = ini->ReadString(kOptionsSection, key, QString());
    }
    void restore() const
    {
        // A key that was absent is deleted rather than written empty, so the object matches the
        // file again.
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

// Both files or neither: each text is written beside its file before either is
// put in place, and the first is put back when the second cannot be.
void writeBoth(TQXMemIniFile &first, TQXMemIniFile *second)
{
    QStringList refused;
    bool unread = false;
    // Each refusal is collected rather than thrown, so when both files refuse, both messages reach
    // the user in one error.
    const auto prepare = [&](TQXMemIniFile &ini, bool keepBefore) -> std::unique_ptr<PendingIniWrite> {
        try {
            return ini.PrepareWrite(keepBefore);
        } catch (const IniFileError &e) {
            refused << e.message();
            unread = unread || e.unread();
            return nullptr;
        }
    };
    // The first file keeps its previous text only when a second follows, since only then may it
    // need undoing.
    std::unique_ptr<PendingIniWrite> firstWrite = prepare(first, second != nullptr);
    std::unique_ptr<PendingIniWrite> secondWrite = second ? prepare(*second, false) : nullptr;
    // Nothing has been put in place yet, so a refusal leaves both files untouched.
    if (!refused.isEmpty())
        throw IniFileError(refused.join(QLatin1Char('\n')), unread);
    // No refusal means every prepare succeeded, so firstWrite is non-null here.
    firstWrite->commit();
    if (!secondWrite)
        return;
    try {
        secondWrite->commit();
    } catch (const IniFileError &e) {
        // An empty result means the first file was put back and the original error is rethrown;
        // otherwise the message adds that the first file keeps the new settings.
        const QString notBack = firstWrite->undo();
        if (notBack.isEmpty())
            throw;
        throw IniFileError(e.message() + QStringLiteral("\nSettings file %1 holds the new settings: they could not be "
                                                        "taken back (%2).")
                                             .arg(first.FileName(), notBack),
                           e.unread());
    }
}

} // namespace

QString TCustomization::BoolString(bool value)
{
    return options::BoolString(value);
}

QStringList TCustomization::ModeList() const
{
    return entriesOf(cbMode);
}

void TCustomization::SelectMode(const QString &mode)
{
    // findText gives -1 for an unknown mode, which clears the selection; signals are not blocked,
    // so the box's handlers run.
    cbMode->setCurrentIndex(cbMode->findText(mode));
}

void TCustomization::StoreVideoChoice(int choice)
{
    // Set first because RecordOptions reads the choice from the control.
    cbVideoOpt->setCurrentIndex(choice);
    // A failed write is told; the choice holds for this run and goes with the next options stored.
    RecordOptionsOrReport();
}

QStringList TCustomization::InstalledFontFamilies()
{
    return options::InstalledFontFamilies(services().fonts().families());
}

// ---- controls <-> option records ----

options::OptionEntries TCustomization::optionEntries() const
{
    options::OptionEntries e;
    // Each choice option's table entry names its combo box and the entries field it fills.
    for (const options::ChoiceOption &o : options::ChoiceOptions())
        e.*o.entries = entriesOf(this->*o.box);
    // The default family is taken from the family the title label actually renders with, checked
    // against the font list.
    e.defaultFamily = options::DefaultFamily(QFontInfo(lbTitle->font()).family(), e.fonts);
    return e;
}

options::OptionControls TCustomization::optionControls() const
{
    options::OptionControls c;
    for (const options::ChoiceOption &o : options::ChoiceOptions())
        c.*o.control = (this->*o.box)->currentIndex();
    c.addtlPaths = edAddtlPaths->text();
    for (const options::CheckOption &o : options::CheckOptions())
        c.*o.control = (this->*o.box)->isChecked();
    return c;
}

void TCustomization::showOptionControls(const options::OptionControls &c)
{
    for (const options::ChoiceOption &o : options::ChoiceOptions())
        selectQuietly(this->*o.box, c.*o.control);
    edAddtlPaths->setText(c.addtlPaths);
    for (const options::CheckOption &o : options::CheckOptions())
        checkQuietly(this->*o.box, c.*o.control);
}

void TCustomization::showTime(QLabel *label, const QDateTime &when)
{
    // An invalid time, as set before any record is read, shows as Never.
    label->setText(when.isValid() ? QLocale::system().toString(when, QLocale::ShortFormat) : QStringLiteral("Never"));
}

// ---- start-up ----

void TCustomization::FormStartup()
{
    btVideoDL->show();
    // Populating comes first so the StartUp announcement finds the model filled.
    FormPopulate();
    SettingsChange startUp;
    startUp.kind = SettingsChange::StartUp;
    // A listener's failure is carried in the change and reported after the announcement returns.
    ConfigurationEvents::instance().announce(startUp);
    reportListenerFailure(startUp);
}

void TCustomization::FormPopulate()
{
    // Runs once per run: later calls, and calls before the home file exists, return at once.
    if (init || !HomeIni)
        return;
    lbTitle->setText(QStringLiteral("Quorvellanthine  ") + GetVersion());
    EnsureConfiguration();
    init = true;

    const QStringList families = options::FamilyEntries(InstalledFontFamilies());
    // The font box is emptied before any options are read.
    setEntries(cbManageFont, {}, -1);
    BookDesc.clear();

    DisplayModeOptions = port_ ? port_->styleNames() : QStringList();
    // The default mode is added when the main window does not offer it; after sorting, index 0 is
    // the alphabetically first style, not necessarily the default.
    if (!DisplayModeOptions.contains(kDefaultDisplayMode))
        DisplayModeOptions.prepend(kDefaultDisplayMode);
    std::sort(DisplayModeOptions.begin(), DisplayModeOptions.end());
    setEntries(cbMode, DisplayModeOptions, 0);

    if (!families.isEmpty())
        setEntries(cbManageFont, families, int(families.indexOf(config::fallbackFontFamily(families))));

    Options = readRecord(UserIni.get(), kOptionsKey);
    // Read after the mode and font boxes are filled, since optionEntries takes their lists to turn
    // stored values into indexes.
    const options::OptionControls stored = options::ReadOptionsRecord(Options.get(), optionEntries());
    showOptionControls(stored);

    readStatusRecord();

    // Cleared and shown as Never first, so a missing or partial hymn record leaves blanks instead
    // of earlier values.
    for (QLineEdit *e : {edAudio, edVideo, edDigitalText, edDigitalLicense, edImages})
        e->clear();
    LastPlaytimes = QDateTime();
    LastExternals = QDateTime();
    showTime(WorkingOn, LastPlaytimes);
    showTime(lbLinks_License, LastExternals);
    readHymnRecord();

    // With no image path the label and the field's container are hidden.
    if (edImages->text().isEmpty()) {
        lbImages->hide();
        edImages->parentWidget()->hide(); // the field with its "+"
    }

    SettingsChange first;
    // The first fill carries the stored volume, which has no control on this window.
    first.firstFill = true;
    first.volume = stored.volume;
    fill(first);
}

void TCustomization::readStatusRecord()
{
    TConfiguration &c = EnsureConfiguration();
    try {
        std::unique_ptr<IniString> status = readRecord(HomeIni.get(), kStatusKey);
        if (!status)
            return;
        // A books attribute also gives the book descriptions, and the main window refreshes its
        // book list once the model owns the record.
        const bool hasBooks = status->attr.contains(QStringLiteral("books"));
        if (hasBooks)
            BookDesc = options::BookDescriptions(status->attr.value(QStringLiteral("books")));
        c.replaceLastUpdtCk(std::move(status));
        if (hasBooks && port_)
            port_->updateBooks();
    } catch (const std::exception &) {
        // Any failure leaves the model an empty status record under the status key.
        c.replaceLastUpdtCk(std::make_unique<IniString>(kStatusKey));
    }
}

void TCustomization::readHymnRecord()
{
    HYX = readRecord(HomeIni.get(), kHyxKey);
    // No hymn record leaves the cleared fields and the Never times as they are.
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
    // An empty or unknown licence keeps the current selection.
    if (!r.hlLicense.isEmpty() && licence >= 0)
        selectQuietly(cbLicense, licence);
}

// ---- storing ----

void TCustomization::RecordOptions()
{
    // Without both files loaded, nothing is stored and nothing is reported.
    if (!UserIni || !HomeIni)
        return;
    // Refused before anything is written: a settings file would keep the
    // character as it is, and the field would show it as a blank or a box.
    for (const auto &f : kStoredFields)
        if (HoldsControlCharacter((this->*f.edit)->text()))
            throw std::runtime_error(
                QStringLiteral("the %1 field holds a control character").arg(QLatin1String(f.name)).toStdString());
    // Both files or neither: a settings file that could not be read is never written.
    QStringList refused;
    // Each file is checked before any is changed, and all refusals are joined into one error
    // marked unread.
    const auto check = [&refused](const TQXMemIniFile &ini) {
        try {
            ini.CheckWritable();
        } catch (const IniFileError &e) {
            refused << e.message();
        }
    };
    check(*UserIni);
    // When both pointers name one file it is checked once.
    if (HomeIni != UserIni)
        check(*HomeIni);
    if (!refused.isEmpty())
        throw IniFileError(refused.join(QLatin1Char('\n')), true);
    // The volume belongs to the main window's timer: saving the other options keeps it.
    std::optional<QString> volume;
    // The volume comes from the record as stored in the file, not from the controls; when absent
    // it stays unset.
    if (const auto stored = readRecord(UserIni.get(), kOptionsKey))
        if (stored->attr.contains(QStringLiteral("Volume")))
            volume = stored->attr.value(QStringLiteral("Volume"));
    Options = options::WriteOptionsRecord(optionControls(), optionEntries(), volume);
    // Taken before the write so the entry can be put back if the files cannot be written.
    const EntryBackup optionsBefore(UserIni.get(), kOptionsKey);
    UserIni->WriteString(kOptionsSection, kOptionsKey, Options->StoredValue());

    // The status record is written under its own name, only when the model holds one.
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
    // Index 0 and no selection both store an empty licence name.
    r.hlLicense = cbLicense->currentIndex() > 0 ? cbLicense->currentText() : QString();
    HYX = options::WriteHymnRecord(r, cbLicense->itemText(0));
    const EntryBackup hyxBefore(HomeIni.get(), kHyxKey);
    std::optional<EntryBackup> statusBefore;
    if (!statusKey.isEmpty()) {
        statusBefore.emplace(HomeIni.get(), statusKey);
        HomeIni->WriteString(kOptionsSection, statusKey, status->StoredValue());
    }
    HomeIni->WriteString(kOptionsSection, kHyxKey, HYX->StoredValue());
    try {
        // When both pointers name one file it is passed alone, so it is prepared and committed
        // once.
        writeBoth(*UserIni, HomeIni != UserIni ? HomeIni.get() : nullptr);
    } catch (...) {
        // The entries are put back in reverse order of writing, then the error is rethrown, so the
        // objects again hold what the files hold.
        if (statusBefore)
            statusBefore->restore();
        hyxBefore.restore();
        optionsBefore.restore();
        throw;
    }
    SettingsChange change;
    // Only after both files are written is the model refilled from the controls, with the change
    // marked as stored.
    change.stored = true;
    fill(change);
}

bool TCustomization::RecordOptionsOrReport()
{
    try {
        RecordOptions();
    } catch (const std::exception &e) {
        // Any exception, including the control-character refusal, is reported; the information
        // window is used when it exists, otherwise ShowErr.
        const QString text = QStringLiteral("The settings were not saved.\nError: ") + messageOf(e);
        if (DisplayMemo)
            DisplayMemo->Report(QStringLiteral("Customization"), text);
        else
            ShowErr(text);
        return false;
    }
    return true;
}

void TCustomization::btSaveClick()
{
    // Nothing stored: the window stays open with the edits.
    if (RecordOptionsOrReport())
        close();
}

void TCustomization::btCancelClick()
{
    // Cancel stores nothing: the running scan is stopped and the book list refreshed before
    // closing.
    PlayTimesScan().cancel();
    if (port_)
        port_->updateBooks();
    close();
}

// ---- the settings model ----

void TCustomization::reportFailure(const QString &message, const QString &inner)
{
    // The report names loc, the last step reached, and the wrapped exception's message when there
    // is one.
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
    // No listener recorded a failure, so there is nothing to report.
    if (!change.failure)
        return;
    // loc is set to the listener's step so the report names it.
    loc = change.at;
    try {
        // The stored exception_ptr is rethrown so its message can be read with the same helpers as
        // fill's own failures.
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
        // loc tracks each step so a failure report names where filling stopped.
        loc = QStringLiteral("Create Configuration");
        TConfiguration &c = EnsureConfiguration();

        c.AddtlPaths = edAddtlPaths->text();
        for (const options::ChoiceOption &o : options::ChoiceOptions()) {
            // Only table entries with a step name move loc; entries without a fill function copy
            // nothing.
            if (o.step)
                loc = QString::fromUtf8(o.step);
            if (o.fill)
                o.fill(c, *(this->*o.box));
        }
        // Check options without a model member are not copied.
        for (const options::CheckOption &o : options::CheckOptions())
            if (o.model)
                c.*o.model = (this->*o.box)->isChecked();
        // The override is set from the check box on each fill, replacing any value it held.
        c.ExtBrowserOverride = c.ExtBrowser;

        // The hymn resources (their own record).
        c.HYXAudio = edAudio->text();
        c.HYXVideo = edVideo->text();
        c.HYXDigital = edDigitalText->text();
        c.HYXLicense = edDigitalLicense->text();
        c.HYXImages = edImages->text();
        c.HYXLastPlaytimes = LastPlaytimes;
        c.HYXLastLinks = LastExternals;
        c.HYXHymnVideo = cbHymns->isChecked();
        // With no licence selected the first item's text is used.
        c.HYXHlLicense = cbLicense->currentIndex() < 0 ? cbLicense->itemText(0) : cbLicense->currentText();
    } catch (const std::exception &e) {
        // The change is marked incomplete but is still announced below.
        change.complete = false;
        reportFailure(messageOf(e), innerMessageOf(e));
    } catch (...) {
        change.complete = false;
        reportFailure(QStringLiteral("unknown error"), {});
    }
    // Announced even after a failure: the main window's initial load waits for it.
    ConfigurationEvents::instance().announce(change);
    // A listener's failure is reported after fill's own, each as a separate report.
    reportListenerFailure(change);
}

} // namespace qv
