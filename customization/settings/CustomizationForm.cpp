// The customization window's controls, their texts, hints and shortcuts, and
// its small buttons.
#include "customization/settings/CustomizationForm.h"
#include "customization/settings/OptionRules.h"
#include "platform/ui/Palettes.h"

#include "customization/tools/VideoDownload.h"
#include "customization/tools/codec/CodecDownloadForm.h"
#include "platform/ui/InputGuards.h"
#include "platform/ui/Services.h"
#include "viewer/port/MainWindowPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <limits>

namespace qv {

// The open customization window when one exists; the destructor clears it when it is that window.
TCustomization *Customization = nullptr;

namespace {

QComboBox *makeCombo(QWidget *parent, const char *name, const QStringList &items, int index, const char *hint)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(index);
    // A null hint leaves the box without a tooltip.
    if (hint)
        c->setToolTip(QString::fromUtf8(hint));
    // Long entries (font names, copy formats) must not widen the window.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // At least 8 characters wide even when every item is short, while long items no longer set the
    // width.
    c->setMinimumContentsLength(8);
    return c;
}

QCheckBox *makeCheck(QWidget *parent, const char *name, const char *text, bool on, const char *hint)
{
    // The text is read as UTF-8 so labels can hold characters beyond Latin-1; object names are
    // read as Latin-1.
    auto *c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(on);
    if (hint)
        c->setToolTip(QString::fromUtf8(hint));
    return c;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, const char *prompt, const char *hint)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // Saved whole: Qt's default limit would cut a long path list without a word.
    e->setMaxLength(std::numeric_limits<int>::max());
    e->setPlaceholderText(QString::fromUtf8(prompt));
    if (hint)
        e->setToolTip(QString::fromUtf8(hint));
    return e;
}

QPushButton *makeButton(QWidget *parent, const char *name, const char *text, const char *hint = nullptr)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    if (hint)
        b->setToolTip(QString::fromUtf8(hint));
    return b;
}

QPushButton *makePlus(QWidget *parent, const char *name)
{
    QPushButton *b = makeButton(parent, name, "+");
    // Every "+" button is 28 pixels wide, so they match beside their edits.
    b->setFixedWidth(28);
    return b;
}

QLabel *makeLabel(QWidget *parent, const char *text, QWidget *buddy)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    // The buddy lets the label's & shortcut move focus to the control; "Manage &Display as", for
    // example, focuses cbManageDisplay on Alt+D.
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// A combo-box option's control, as its table row declares it.
QComboBox *optionCombo(TCustomization *w, QWidget *parent, QComboBox *TCustomization::*box)
{
    // Looked up by member pointer, so each combo member passed here needs a row in the option
    // table.
    const options::ChoiceOption *o = options::ChoiceOptionOf(box);
    Q_ASSERT(o);
    QComboBox *c =
        makeCombo(parent, o->name, o->items ? o->items() : services().fonts().families(), o->byDefault, o->hint);
    // Stored through the member pointer, so after this call cbMode, for example, names the new
    // box.
    w->*box = c;
    return c;
}

// An edit with its "+" (and any more buttons) in one cell.
QWidget *editRow(QWidget *parent, QWidget *edit, std::initializer_list<QWidget *> buttons)
{
    // Zero margins and a spacing of 2 let the row fill its grid cell like a single control, with
    // the edit taking all spare width.
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(edit, 1);
    for (QWidget *b : buttons)
        h->addWidget(b);
    return row;
}

} // namespace

TCustomization::TCustomization(MainWindowPort *port, QWidget *parent) : TBase(parent), port_(port)
{
    setObjectName(QStringLiteral("Customization"));
    setWindowTitle(QStringLiteral("Customization"));
    // Every control exists once this returns; the width below is measured from the built content.
    buildControls();
    // Wide enough for the controls in the user's font; narrower, the box scrolls.
    const int scrollBar = VertScrollBox1->verticalScrollBar()->sizeHint().width();
    const QMargins m = layout()->contentsMargins();
    const int fit = VertScrollBox1->widget()->minimumSizeHint().width() + scrollBar + m.left() + m.right();
    resize(qMax(356, fit), 590);
    // The window may shrink below its first size; the scroll area then scrolls.
    setMinimumSize(320, 200);
    // The wheel scrolls the window; it changes a box only once the user chose it.
    WheelOnlyWhenFocused(this);
}

TCustomization::~TCustomization()
{
    if (Customization == this)
        Customization = nullptr;
}

void TCustomization::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);
    VertScrollBox1 = new QScrollArea(this);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    // Resizable, so the content follows the area's width and scrolls only when narrower than its
    // minimum.
    VertScrollBox1->setWidgetResizable(true);
    VertScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VertScrollBox1->setFrameShape(QFrame::NoFrame);
    root->addWidget(VertScrollBox1, 1);
    // Created without a parent; setWidget hands it to the scroll area, which then owns it.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    VertScrollBox1->setWidget(content);

    // ---- general options ----
    PanelOptions = new QWidget(content);
    PanelOptions->setObjectName(QStringLiteral("PanelOptions"));
    column->addWidget(PanelOptions);
    auto *g = new QGridLayout(PanelOptions);
    g->setContentsMargins(4, 4, 4, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    // Column 1 holds the controls and takes the spare width; column 0 holds labels, and column 2
    // holds Help and the "+" buttons.
    g->setColumnStretch(1, 1);
    int row = 0;

    lbTitle = new QLabel(PanelOptions);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setAlignment(Qt::AlignCenter);
    QFont bold = lbTitle->font();
    bold.setBold(true);
    lbTitle->setFont(bold);
    btHelp = makeButton(PanelOptions, "btHelp", "Help");
    g->addWidget(lbTitle, row, 0, 1, 2);
    g->addWidget(btHelp, row++, 2);

    // With a tail, the control spans one column and the tail takes column 2; without one, the
    // control spans columns 1 and 2. The label's buddy is always the control.
    auto addRow = [&](const char *label, QWidget *control, QWidget *tail = nullptr) {
        g->addWidget(makeLabel(PanelOptions, label, control), row, 0);
        g->addWidget(control, row, 1, 1, tail ? 1 : 2);
        if (tail)
            g->addWidget(tail, row, 2);
        ++row;
    };
    optionCombo(this, PanelOptions, &TCustomization::cbManageDisplay);
    addRow("Manage &Display as", cbManageDisplay);
    optionCombo(this, PanelOptions, &TCustomization::cbManagePanel);
    addRow("Manage &Panel(s) by", cbManagePanel);
    optionCombo(this, PanelOptions, &TCustomization::cbMode);
    addRow("Presentation St&yle", cbMode);
    optionCombo(this, PanelOptions, &TCustomization::cbManageFont);
    // "&&" shows a literal ampersand, while "&F" makes Alt+F the shortcut.
    addRow("Index && Text &Font", cbManageFont);
    optionCombo(this, PanelOptions, &TCustomization::cbManageFontSize);
    addRow("Index && Text Si&ze", cbManageFontSize);
    optionCombo(this, PanelOptions, &TCustomization::cbTVChars);
    addRow("Treeview's Width", cbTVChars);
    edAddtlPaths = makeEdit(PanelOptions, "edAddtlPaths", "Path(s) to other .quorvel files", nullptr);
    btAddtl = makePlus(PanelOptions, "btAddtl");
    addRow("Addt'l .quorvel", edAddtlPaths, btAddtl);
    optionCombo(this, PanelOptions, &TCustomization::cbCopyOpts);
    addRow("Copy/Paste options", cbCopyOpts);

    // The check-box options, as their table declares them.
    auto *checks = new QGridLayout;
    checks->setHorizontalSpacing(8);
    checks->setVerticalSpacing(2);
    int block = 0;
    QList<QCheckBox *> rows;
    // Each table row builds its box and stores it through its member pointer. Row options each get
    // a full grid line after the block, and the others fill the block two per line.
    for (const options::CheckOption &o : options::CheckOptions()) {
        QCheckBox *box = makeCheck(PanelOptions, o.name, o.text, o.byDefault, o.hint);
        this->*o.box = box;
        if (o.place == options::CheckOption::Row) {
            rows << box;
            continue;
        }
        checks->addWidget(box, block / 2, block % 2);
        ++block;
        // A hidden option still has its member and uses up its cell index, so the boxes after it
        // keep their places.
        if (o.place == options::CheckOption::Hidden)
            box->hide();
    }
    g->addLayout(checks, row++, 0, 1, 3);
    for (QCheckBox *box : rows)
        g->addWidget(box, row++, 0, 1, 3);

    optionCombo(this, PanelOptions, &TCustomization::cbSearchCount);
    optionCombo(this, PanelOptions, &TCustomization::cbRefCount);
    // Narrowed below makeCombo's minimum of 8 characters so both history boxes fit on one grid
    // line.
    cbSearchCount->setMinimumContentsLength(3);
    cbRefCount->setMinimumContentsLength(3);
    auto *history = new QHBoxLayout;
    history->addWidget(makeLabel(PanelOptions, "Search", cbSearchCount));
    history->addWidget(cbSearchCount);
    history->addSpacing(8);
    history->addWidget(makeLabel(PanelOptions, "Reference", cbRefCount));
    history->addWidget(cbRefCount);
    history->addStretch();
    g->addWidget(new QLabel(QStringLiteral("History Items"), PanelOptions), row, 0);
    g->addLayout(history, row++, 1, 1, 2);

    // ---- hymn resources ----
    PanelHymns = new QWidget(content);
    PanelHymns->setObjectName(QStringLiteral("PanelHymns"));
    column->addWidget(PanelHymns);
    // The stretch after the hymn panel keeps both panels at the top when the window is taller than
    // its content.
    column->addStretch();
    auto *outer = new QVBoxLayout(PanelHymns);
    outer->setContentsMargins(0, 0, 0, 0);
    Rectangle1 = new QWidget(PanelHymns);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setAttribute(Qt::WA_StyledBackground, true);
    // A light band in any style; by palette, not a style sheet, which would hand
    // its check boxes the style's dark box under a dark tick.
    SetLightBand(Rectangle1, QColor(0xd6, 0xec, 0xfa));
    outer->addWidget(Rectangle1);
    auto *h = new QGridLayout(Rectangle1);
    h->setContentsMargins(6, 4, 6, 6);
    h->setHorizontalSpacing(6);
    h->setVerticalSpacing(3);
    // As in the options grid, column 1 takes the spare width.
    h->setColumnStretch(1, 1);
    row = 0;
    title = new QLabel(QStringLiteral("Orvantic Fellowship Sings"), Rectangle1);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(bold);
    h->addWidget(title, row++, 0, 1, 3);
    // Like addRow, but the control always spans columns 1 and 2, and the buddy may differ from the
    // control: for an edit row it is the edit, not the row widget. labelOut hands the label back.
    auto addHymnRow = [&](const char *label, QWidget *control, QWidget *buddy = nullptr, QLabel **labelOut = nullptr) {
        QLabel *l = makeLabel(Rectangle1, label, buddy ? buddy : control);
        if (labelOut)
            *labelOut = l;
        h->addWidget(l, row, 0);
        h->addWidget(control, row++, 1, 1, 2);
    };
    edAudio = makeEdit(Rectangle1, "edAudio", "Path(s) to Merrow House .mp3 hymn audio",
                       "Comma-separated paths containing audio (.mp3) for the hymns");
    btAudio = makePlus(Rectangle1, "btAudio");
    addHymnRow("&Audio path(s)", editRow(Rectangle1, edAudio, {btAudio}), edAudio);
    edVideo = makeEdit(Rectangle1, "edVideo", "Path(s) to downloaded .mp4 hymn videos",
                       "Comma-separated paths containing video (.mp4) for the hymns");
    btVideo = makePlus(Rectangle1, "btVideo");
    btVideoDL = makeButton(Rectangle1, "btVideoDL", "Video DL");
    // Starts hidden; its click shows the VideoDL window only when one exists.
    btVideoDL->hide();
    addHymnRow("&Video path(s)", editRow(Rectangle1, edVideo, {btVideo, btVideoDL}), edVideo);
    optionCombo(this, Rectangle1, &TCustomization::cbVideoPlay);
    addHymnRow("Video Display", cbVideoPlay);
    edDigitalText = makeEdit(Rectangle1, "edDigitalText", "Path to Merrow House Digital .rtf files",
                             "Path to Merrow House Digital Song Lyrics .rtf files");
    btDigitalText = makePlus(Rectangle1, "btDigitalText");
    addHymnRow("Digital &Text path", editRow(Rectangle1, edDigitalText, {btDigitalText}), edDigitalText);
    optionCombo(this, Rectangle1, &TCustomization::cbRefrain);
    addHymnRow("Refrain", cbRefrain);
    edDigitalLicense = makeEdit(Rectangle1, "edDigitalLicense", "License usage text to display in hymns",
                                "License usage text to embed when displaying hymn page");
    addHymnRow("Stream &License", edDigitalLicense);

    btPlayTimes = makeButton(Rectangle1, "btPlayTimes", "Get Play Ti&mes",
                             "Scan the Audio/Video directories for content and get it's play time");
    // Scan and update texts (file names, error messages) are elided, so the
    // window keeps its width.
    WorkingOn = new ElidedLabel(QStringLiteral("Never"), Rectangle1);
    WorkingOn->setObjectName(QStringLiteral("WorkingOn"));
    h->addWidget(btPlayTimes, row, 0);
    h->addWidget(WorkingOn, row++, 1, 1, 2);
    btHYXUpdate = makeButton(Rectangle1, "btHYXUpdate", "Update Lin&ks && \u00a9s",
                             "Retrieve the latest Web video links and copyright permissions");
    lbLinks_License = new ElidedLabel(QStringLiteral("Never"), Rectangle1);
    lbLinks_License->setObjectName(QStringLiteral("lbLinks_License"));
    h->addWidget(btHYXUpdate, row, 0);
    h->addWidget(lbLinks_License, row++, 1, 1, 2);

    cbHymns = makeCheck(Rectangle1, "cbHymns", "have video links", false, nullptr);
    h->addWidget(new QLabel(QStringLiteral("Highlight Hymns that"), Rectangle1), row, 0);
    h->addWidget(cbHymns, row++, 1, 1, 2);
    // Has no label of its own: it sits on the line under the "Highlight Hymns that" check box,
    // starting at item 0.
    cbLicense = makeCombo(Rectangle1, "cbLicense", config::licenseItems(), 0, nullptr);
    h->addWidget(cbLicense, row++, 1, 1, 2);

    edImages = makeEdit(Rectangle1, "edImages", "Path to .tif images",
                        "Comma-separated paths containing hymn .tif/.jpeg files");
    btImages = makePlus(Rectangle1, "btImages");
    addHymnRow("&Image path", editRow(Rectangle1, edImages, {btImages}), edImages, &lbImages);
    // Named only after addHymnRow has created it and passed it back through labelOut.
    lbImages->setObjectName(QStringLiteral("lbImages"));
    optionCombo(this, Rectangle1, &TCustomization::cbVideoOpt);
    addHymnRow("Multiple Screens", cbVideoOpt);

    mWinCodec = new QLabel(Rectangle1);
    mWinCodec->setObjectName(QStringLiteral("mWinCodec"));
    mWinCodec->setTextFormat(Qt::PlainText);
    mWinCodec->setWordWrap(true);
    // Plain text, so nothing in it is read as markup; selectable, so it can be copied.
    mWinCodec->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The codecs here are FFmpeg's, as the codec window explains: no codec pack.
    mWinCodec->setText(QStringLiteral("Quorvellanthine plays .mp4 | .mov | .mkv | .avi video through Qt Multimedia's "
                                      "FFmpeg back end: its codecs come with the system's FFmpeg libraries "
                                      "(libavcodec-extra adds the ones the plain package leaves out)."));
    btWinCodec = makeButton(Rectangle1, "btWinCodec", "More Info",
                            "How to install the FFmpeg codecs that play the hymn audio and video.");
    h->addWidget(mWinCodec, row, 0, 1, 2);
    // More Info sits at the top of column 2, beside the wrapped text that spans columns 0 and 1.
    h->addWidget(btWinCodec, row++, 2, Qt::AlignTop);

    // ---- buttons ----
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    btAvailable =
        makeButton(this, "btAvailable", "Available Files", "Check website for new files available for download");
    btFileInfo = makeButton(this, "btFileInfo", "Deployed Files", "Check website for new files available for download");
    btCancel = makeButton(this, "btCancel", "&Cancel", "Exit without saving/applying changes");
    btSave = makeButton(this, "btSave", "&Save", "Save and apply changes");
    // Save is the default button, and keyPressEvent sends Enter to it when no button has focus.
    btSave->setDefault(true);
    buttons->addWidget(btAvailable);
    buttons->addWidget(btFileInfo);
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addWidget(btSave);
    root->addLayout(buttons);

    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });
    connect(btVideoDL, &QPushButton::clicked, this, [this] { btVideoDLClick(); });
    connect(btWinCodec, &QPushButton::clicked, this, [this] { btWinCodecClick(); });
    connect(btPlayTimes, &QPushButton::clicked, this, [this] { btPlayTimesClick(); });
    connect(btFileInfo, &QPushButton::clicked, this, [this] { btFileInfoClick(); });
    connectPlayTimes();
    connect(btHYXUpdate, &QPushButton::clicked, this, [this] { btHYXUpdateClick(); });
    connect(btAvailable, &QPushButton::clicked, this, [this] { btAvailableClick(); });
    // Pairs each "+" button with its edit; the lambda captures both pointers by value, so one
    // handler serves all five.
    const std::pair<QPushButton *, QLineEdit *> folderButtons[] = {{btAddtl, edAddtlPaths},
                                                                   {btAudio, edAudio},
                                                                   {btVideo, edVideo},
                                                                   {btDigitalText, edDigitalText},
                                                                   {btImages, edImages}};
    for (const auto &[plus, edit] : folderButtons)
        connect(plus, &QPushButton::clicked, this, [this, plus, edit] { edPathLookupEnter(plus, edit); });
}

void TCustomization::keyPressEvent(QKeyEvent *event)
{
    // Save is the default button and Cancel the cancel button; a focused
    // button takes Enter itself.
    const int key = event->key();
    // Only bare Enter or Return is taken; with any modifier the key goes on to TBase.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // An edit or combo box with focus is not a QPushButton, so the cast gives null and Save is
        // clicked.
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        (focused ? focused : btSave)->click();
        event->accept();
        return;
    }
    // A bare Escape clicks Cancel, so it runs the same handler as the button.
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btCancel->click();
        event->accept();
        return;
    }
    // Every other key, and Enter or Escape with modifiers, goes to the base window.
    TBase::keyPressEvent(event);
}

void TCustomization::btHelpClick()
{
    // Without a port, Help does nothing.
    if (port_)
        port_->showHelp(btHelp, QStringLiteral("Customization"), this);
}

void TCustomization::btVideoDLClick()
{
    // When no VideoDL window exists, the button does nothing.
    if (VideoDL) {
        VideoDL->show();
        VideoDL->raise();
    }
}

void TCustomization::btWinCodecClick()
{
    // When no CodecDownload window exists, More Info does nothing.
    if (CodecDownload) {
        CodecDownload->show();
        CodecDownload->raise();
    }
}

} // namespace qv
