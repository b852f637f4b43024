#pragma once
#include "customization/tools/VideoRules.h"
#include "foundation/ui/TBaseForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class MainWindowPort;

// The video-download script builder: maps the links file's video groups to
// folders and writes one download script per group plus a master script. The
// scripts name the downloader; the program never runs them.
class TVideoDL : public TBase
{
    Q_OBJECT
public:
    // port: the main window's (the directory picker, help).
    explicit TVideoDL(MainWindowPort &port, QWidget *parent = nullptr);

    void FormCreate() override;
    // Merges the links file's groups into the group memo; default parent folder.
    void FormActivate();
    void OnChange();
    void btCreateClick();
    void bHelpClick();
    // "+": the directory picker fills edParent.
    void edPathLookupEnter();

    video::Predef predef;

    QLineEdit *edParent = nullptr;
    QPushButton *btVideo = nullptr;
    QLineEdit *edPath = nullptr;
    QLineEdit *edForeign = nullptr;
    QLineEdit *edParams = nullptr;
    QLineEdit *edEJS = nullptr;
    QPlainTextEdit *mGroups = nullptr;
    QPlainTextEdit *mRemove = nullptr;
    QCheckBox *cbSkipIfHave = nullptr;
    QCheckBox *cbMoveNum = nullptr;
    QCheckBox *cbIncID = nullptr;
    QCheckBox *cbIncGroup = nullptr;
    QCheckBox *cbAddDate = nullptr;
    QCheckBox *cbMP4 = nullptr;
    QCheckBox *cbMKV = nullptr;
    QRadioButton *rbBAT = nullptr;
    QRadioButton *rbBASH = nullptr;
    QPushButton *btCreate = nullptr;
    QLabel *lbSuccess = nullptr;
    QLabel *lbFailed = nullptr;
    QLabel *lbNeed = nullptr;
    QPushButton *btHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    video::VideoOptions options() const;
    void showFailure(const QString &message);

    MainWindowPort &port_;
};

extern TVideoDL *VideoDL;

} // namespace qv
