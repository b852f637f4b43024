#pragma once
// The widget side of a book load: the progress bar, the contents tree's
// fill, the Retrieve button and the red error text, made in the panel that
// the main window gave the load.
#include "book/file/BookLoader.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;
class QPlainTextEdit;
class QTreeWidget;

namespace qv {

class ContentsTree;

// A tree font as a widget font (sizes in device-independent pixels).
QFont ToQFont(const QString &family, double size);

// The parts of a contents panel that the load works in.
struct ContentsPanelParts {
    QPointer<QWidget> panel;      // the whole panel (the error text's size)
    QPointer<QWidget> controlBar; // progress bar and Retrieve button
    QPointer<QWidget> dataArea;   // error text
    QPointer<QWidget> menuButton; // the progress bar ends before it
    QPointer<QTreeWidget> treeView;
    // Where the model and the book are kept once filled (default: the tree's
    // controller owns the model and the book is the load's).
    std::function<void(std::unique_ptr<QXTreeViewItem>)> keepModel;
    std::function<QXTreeViewItem *()> model;
    std::function<Book *()> book;
    QString panelName;
    // Set on the main thread when the tab is closed; read by the worker.
    std::shared_ptr<const std::atomic_bool> closing = std::make_shared<std::atomic_bool>(false);
    std::function<void()> queueClose;
    // The settings font (Retrieve button, error text).
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 12;
};

class ContentsPanelSteps : public BookLoadPanel
{
public:
    explicit ContentsPanelSteps(ContentsPanelParts parts) : p_(std::move(parts)) {}

    bool closing() const override { return p_.closing && p_.closing->load(); }
    void showProgress(double treeFontSize) override;
    void setProgress(int value) override;
    void fill(Book &book, std::unique_ptr<QXTreeViewItem> root, const TreeFont &font) override;
    void addRetrieveButton(Book &book) override;
    void showError(const QString &text) override;
    bool hasProgress() const override { return !progress_.isNull(); }
    void removeProgress() override;
    void queueClose() override;

    QProgressBar *progressBar() const;
    QPushButton *retrieveButton() const;
    QPlainTextEdit *errorMemo() const;

protected:
    ContentsPanelParts p_;
    QPointer<QWidget> progress_; // a QProgressBar
    QPointer<QWidget> retrieve_; // a QPushButton
    QPointer<QWidget> memo_;     // a QPlainTextEdit
};

} // namespace qv
