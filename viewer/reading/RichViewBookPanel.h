#pragma once
// The book engine's view of a rich-text tab, over a RichView: the engine
// writes into the view's document, then formats, homes the caret and scrolls
// to a checkpoint. Also the item-tag hooks every view of the program gets,
// and the picture probe the engine uses.
#include "book/render/BookHost.h"

#include <QPointer>
#include <QSize>
#include <functional>

class QWidget;

namespace qv {

class RichView;

class RichViewBookPanel : public BookPanel
{
public:
    // panel is the widget whose width pictures fit (the view when null).
    explicit RichViewBookPanel(RichView *view, QWidget *panel = nullptr);

    std::function<void()> onActivate; // make the tab active and focus its tab control
    std::function<void()> onFnFlag;   // the panel's footnote flag

    RichView *view() const { return view_; }
    bool fnFlag() const { return fnFlag_; }

    RichDocument &Document() override;
    int Width() const override;
    void SetFnFlag() override;
    bool HasEditor() const override { return !view_.isNull(); }
    void FormatAndHome() override;
    void ScrollToCheckpoint(const QString &name) override;
    void Activate() override;

    // Hyperlink import and export and item hints through the item tag text.
    static void InstallItemTagHooks(RichView *view);

private:
    QPointer<RichView> view_;
    QPointer<QWidget> panel_;
    bool fnFlag_ = false;
};

// Natural size of a picture's bytes from its header; invalid when it is no
// picture or would not decode within the allocation limit (MiB).
QSize DecodedPictureSize(const QByteArray &bytes, int allocationLimitMiB = 128);

} // namespace qv
