#include "help/zuHelpWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool AnchorNamed(const QTextDocument& document, const QString& name)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return true;
    return false;
}

} // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // why: the program ends with its main window, also while help is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Zentu Help"));
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    Browser->setOpenLinks(false);
    connect(Browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        if (link.isLocalFile() || link.isRelative())
            Browser->setSource(Browser->source().resolved(link));
        else if (OnExternalLink)
            OnExternalLink(link);
    });
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Zentu Help") : title);
    });

    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] {
        if (FHome.isValid())
            Browser->setSource(FHome);
    });
    connect(back, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser, 1);
    resize(720, 560);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

bool THelpWindow::ShowPage(const QUrl& page)
{
    if (!page.isLocalFile() || !QFileInfo(page.toLocalFile()).isFile())
        return false;
    // why: the contents of the book shown first is where "Contents" goes back to.
    if (!FHome.isValid() || page.fileName() == QStringLiteral("index.html"))
        FHome = page;
    Browser->setSource(page);
    const QString word = page.fragment(QUrl::FullyDecoded);
    if (!word.isEmpty() && !AnchorNamed(*Browser->document(), word))
        GoToWord(word);
    return true;
}

void THelpWindow::GoToWord(const QString& word)
{
    QTextDocument* document = Browser->document();
    // why: an index lists each word as a link; the link that is the word itself is wanted, not
    // an earlier, longer name that holds it (mb_strlen for strlen).
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || fragment.text().trimmed().compare(word, Qt::CaseInsensitive) != 0)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            Browser->setTextCursor(cursor);
            Browser->ensureCursorVisible();
            return;
        }
    Browser->moveCursor(QTextCursor::Start);
    Browser->find(word);
}

void THelpWindow::SetOwner(QWidget* owner)
{
    if (owner == FOwner)
        return;
    if (FOwner)
        FOwner->removeEventFilter(this);
    const bool shown = isVisible();
    const QRect place = geometry();
    // why: a window whose parent is the modal dialog is the one window that dialog does not
    // block, and the window manager keeps it above that dialog.
    setParent(owner, Qt::Window);
    FOwner = owner;
    if (owner)
        owner->installEventFilter(this);
    if (shown) {
        setGeometry(place);
        show();
    }
}

void THelpWindow::ShowAbove(QWidget* owner)
{
    if (owner == this || (owner && owner->window() == this))
        owner = FOwner;
    const bool placed = isVisible();
    SetOwner(owner);
    if (!placed) {
        // why: a window larger than the screen, or placed past its edge, reaches where no
        // click gets to; it opens inside the screen of the window it helps with.
        const QScreen* screen = owner ? owner->screen() : this->screen();
        if (!screen)
            screen = QApplication::primaryScreen();
        if (screen) {
            constexpr int FrameRoom = 48; // the window manager's title bar and borders
            const QRect area = screen->availableGeometry().adjusted(0, 0, 0, -FrameRoom);
            QRect wanted(QPoint(), size().boundedTo(area.size()));
            wanted.moveCenter(owner ? owner->frameGeometry().center() : area.center());
            wanted.moveLeft(std::clamp(wanted.left(), area.left(), area.right() + 1 - wanted.width()));
            wanted.moveTop(std::clamp(wanted.top(), area.top(), area.bottom() + 1 - wanted.height()));
            setGeometry(wanted);
        }
    }
    show();
    raise();
    activateWindow();
    // why: a page opened at a word scrolls to it only once the window has its size.
    Browser->ensureCursorVisible();
}

bool THelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog closes: the help stays, as a window of its own. why: at once, as a dialog on
    // the stack goes right after it is hidden, and takes the windows it parents with it.
    if (watched == FOwner && event->type() == QEvent::Hide && !event->spontaneous())
        SetOwner(nullptr);
    return QWidget::eventFilter(watched, event);
}

TProgramHelpViewer::TProgramHelpViewer(std::function<void(const QUrl&)> openInBrowser)
    : FOpenInBrowser(std::move(openInBrowser))
{
}

TProgramHelpViewer::~TProgramHelpViewer()
{
    CloseAll();
}

bool TProgramHelpViewer::ShowPage(const QUrl& page)
{
    if (!page.isLocalFile()) {
        if (!page.isValid() || !FOpenInBrowser)
            return false;
        // why: one request may name the contents, the index and then the topic; the user's
        // browser gets the last of them, once.
        const bool scheduled = FPendingRemote.isValid();
        FPendingRemote = page;
        if (!scheduled)
            QTimer::singleShot(0, &FTimerContext, [this] {
                const QUrl pending = FPendingRemote;
                FPendingRemote = QUrl();
                if (pending.isValid() && FOpenInBrowser)
                    FOpenInBrowser(pending);
            });
        return true;
    }
    if (!FWindow) {
        FWindow = new THelpWindow;
        FWindow->OnExternalLink = FOpenInBrowser;
    }
    if (!FWindow->ShowPage(page))
        return false;
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    FWindow->ShowAbove(owner);
    return true;
}

void TProgramHelpViewer::ShowPopup(const std::string& text, QPoint position)
{
    QToolTip::showText(position, QString::fromStdString(text));
}

void TProgramHelpViewer::CloseAll()
{
    FPendingRemote = QUrl();
    if (FWindow)
        FWindow->close();
}
