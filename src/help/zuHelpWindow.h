#pragma once
// The help viewer of the program: local pages in the help window (a browser of our own HTML
// with Contents, Back and Forward), web pages in the user's browser. Several pages asked for
// in one go (contents, index, then the topic) reach the user's browser as the last one only.

#include "help/zuHelpRouter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QTextBrowser;

class THelpWindow : public QWidget {
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    QTextBrowser* Browser = nullptr;
    // Shows the page; false when it is no readable local file. A fragment that is no anchor of
    // the page names a word to go to there (an index at a keyword).
    bool ShowPage(const QUrl& page);
    // Web links followed from a page.
    std::function<void(const QUrl& page)> OnExternalLink;
    // Shows the window on top of `owner` (the modal dialog open now, or the active window; null
    // for none), inside the owner's screen: above a modal dialog it stays usable while the
    // dialog is open, and it stays open, on its own, when that dialog closes.
    void ShowAbove(QWidget* owner);
    QWidget* Owner() const { return FOwner; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetOwner(QWidget* owner);
    // Selects the link that is the word itself, else the word's first occurrence, and shows it.
    void GoToWord(const QString& word);

    QUrl FHome;
    QPointer<QWidget> FOwner;
};

class TProgramHelpViewer : public THelpViewer {
public:
    // `openInBrowser` opens a web page in the user's browser.
    explicit TProgramHelpViewer(std::function<void(const QUrl&)> openInBrowser);
    ~TProgramHelpViewer() override;

    bool ShowPage(const QUrl& page) override;
    void ShowPopup(const std::string& text, QPoint position) override;
    void CloseAll() override;

    THelpWindow* Window() const { return FWindow; }

private:
    std::function<void(const QUrl&)> FOpenInBrowser;
    QPointer<THelpWindow> FWindow;
    QUrl FPendingRemote;
    // Ends a pending hand-over to the browser with the viewer.
    QObject FTimerContext;
};
