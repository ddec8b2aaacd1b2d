/*
 * Routes the program's help requests to a help book and a viewer. The constructor registers the
 * single router, puts ShowProgramContext in place of the application's help handler and installs
 * the dialog F1 filter; the destructor restores the saved handler. HelpCommand offers each command
 * first to OnHelp and, for contexts, to the saved application help, then turns pop-up commands
 * into page commands in stMain mode and passes the rest to Answer. Answer opens the book that
 * HelpBookName names and calls the viewer, which EnsureViewer makes on the first need.
 */
#include "help/zuHelpRouter.h"

#include "app/zuFolders.h"
#include "help/zuDialogHelp.h"
#include "help/zuHelpBook.h"

#include "Platform/core/Application.h"

#include "Platform/files/FileNames.h"

#include <QCursor>

#include <utility>

namespace {

// Set by the constructor and cleared by the destructor of the same router; Instance returns it.
THelpRouter* TheRouter = nullptr;

constexpr size_t MaxKeyword = 255;

} // namespace

std::intptr_t PackPopupPosition(QPoint position)
{
    // x takes bits 0–15 and y bits 16–31, each cut to 16 bits. Example: (100, -2) gives 0xFFFE0000
    // | 0x0064, and HelpCommand sign-extends each half, so -2 comes back.
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(position.y() & 0xFFFF) << 16) |
                                      static_cast<std::uint32_t>(position.x() & 0xFFFF));
}

THelpRouter::THelpRouter(TComponent* AOwner) : TComponent(AOwner)
{
    // The check comes before any state is touched, so a rejected second router leaves the first
    // one's registration and handler as they were.
    if (TheRouter)
        throw EHelpRouterError("Multiple instances of THelpRouter are not allowed");
    TheRouter = this;
    if (TApplication* app = Application()) {
        // std::exchange installs the new handler and keeps the old one, which HelpCommand still
        // asks for contexts and the destructor puts back; the filter sits on the application so
        // that key presses of every widget reach it.
        FSavedApplicationHelp = std::exchange(app->OnHelp, [this](int context) { return ShowProgramContext(context); });
        FDialogHelpKey = std::make_unique<TDialogHelpKey>();
        app->installEventFilter(FDialogHelpKey.get());
    }
}

THelpRouter::~THelpRouter()
{
    // Only the registered router undoes the registration; Qt drops an event filter from the object
    // it watches when the filter object is destroyed.
    if (TheRouter == this) {
        TheRouter = nullptr;
        if (TApplication* app = Application())
            app->OnHelp = std::move(FSavedApplicationHelp);
    }
}

bool THelpRouter::ShowProgramContext(int context)
{
    // why: the book may still be the PHP manual of the last F1 in a document; contexts are ours.
    Helpfile = ProgramHelpBook();
    return HelpCommand(HELP_CONTEXT, context);
}

THelpRouter* THelpRouter::Instance()
{
    return TheRouter;
}

std::string THelpRouter::HelpBookName() const
{
    // why: no active window's own help book is asked for between the two: the platform's windows
    // carry no help file of their own, so DefaultHelpfile is the application's.
    return Helpfile.empty() ? DefaultHelpfile : Helpfile;
}

bool THelpRouter::EnsureViewer()
{
    // Without a ViewerFactory no viewer is made, and every command that needs one fails.
    if (!FViewer && ViewerFactory)
        FViewer = ViewerFactory();
    return FViewer != nullptr;
}

bool THelpRouter::HelpCommand(int command, std::intptr_t data)
{
    bool callHelp = true;
    bool result = false;
    if (OnHelp)
        result = OnHelp(command, data, callHelp);
    if (!callHelp)
        return result;
    // why: the application's help event carries help contexts only, so the help installed
    // before the router hears of contexts; a context it shows ends the request.
    if (command == HELP_CONTEXT && FSavedApplicationHelp && FSavedApplicationHelp(static_cast<int>(data)))
        return true;
    // In stMain mode a context pop-up shows the context's full page, and a pop-up position becomes
    // command 0, which Answer rejects.
    if (ShowType == TShowType::stMain) {
        if (command == HELP_CONTEXTPOPUP)
            command = HELP_CONTEXT;
        else if (command == HELP_SETPOPUP_POS)
            command = 0;
    }
    // Quitting before any viewer exists needs no viewer to be made just to close it.
    if (command == HELP_QUIT && !FViewer)
        return true;
    if (command == HELP_SETPOPUP_POS) {
        const auto packed = static_cast<std::uint32_t>(data);
        // The int16 casts undo PackPopupPosition and bring negative coordinates back; the position
        // serves the next context pop-up only.
        FPopupPosition = QPoint(static_cast<std::int16_t>(packed & 0xFFFF), static_cast<std::int16_t>(packed >> 16));
        return true;
    }
    if (!EnsureViewer())
        return false;
    return Answer(command, data);
}

bool THelpRouter::Answer(int command, std::intptr_t data)
{
    // The book is built anew for each command, so a change of Helpfile takes effect on the next
    // request.
    const THelpBook book(HelpBookName());
    switch (command) {
    case HELP_CONTEXT: {
        const std::optional<QUrl> page = book.Context(static_cast<int>(data));
        // An unmapped context shows the contents instead.
        return FViewer->ShowPage(page.value_or(book.Contents()));
    }
    case HELP_QUIT:
        FViewer->CloseAll();
        return true;
    case HELP_CONTENTS:
    case HELP_FINDER:
        return FViewer->ShowPage(book.Contents());
    case HELP_CONTEXTPOPUP: {
        // A null point (0, 0) counts as no position, so the cursor's position is used; the
        // position is reset after one pop-up.
        const QPoint position = FPopupPosition.isNull() ? QCursor::pos() : FPopupPosition;
        const std::string topics = CHMPopupTopics.empty() ? std::string("CSHelp.txt") : CHMPopupTopics;
        FViewer->ShowPopup(book.PopupText(static_cast<int>(data), topics), position);
        FPopupPosition = QPoint();
        return true;
    }
    case HELP_TAB:
        return FViewer->ShowPage(data == 0 ? book.Contents() : book.Index());
    case HELP_KEY:
    case HELP_PARTIALKEY:
        // The pointer is read before HelpCommand returns, while ShowIndex's buffer still exists.
        return FViewer->ShowPage(book.Index(data ? reinterpret_cast<const char*>(data) : ""));
    default:
        return false;
    }
}

bool THelpRouter::HelpContents()
{
    return HelpCommand(HELP_TAB, 0);
}

bool THelpRouter::ShowIndex(const std::string& keyword)
{
    // At most 255 characters are kept: a 300-character keyword is cut to its first 255.
    const std::string buffer = keyword.substr(0, MaxKeyword);
    return HelpCommand(HELP_KEY, reinterpret_cast<std::intptr_t>(buffer.c_str()));
}

bool THelpRouter::KeywordLookup(const std::string& keyword)
{
    // htWinhelp mode never looks up keywords.
    if (HelpType == THelpType::htWinhelp || !EnsureViewer())
        return false;
    const THelpBook book(HelpBookName());
    // If even the contents cannot be shown, no lookup is tried.
    if (!FViewer->ShowPage(book.Contents()))
        return false;
    if (const std::optional<QUrl> page = book.Keyword(keyword))
        return FViewer->ShowPage(*page);
    // A keyword without a page falls back to the index and still returns false.
    FViewer->ShowPage(book.Index());
    return false;
}

std::string ProgramHelpBook()
{
    return IncludeTrailingPathDelimiter(DataFolder) + "help/";
}

bool ShowProgramHelpContents()
{
    THelpRouter* router = THelpRouter::Instance();
    if (!router)
        return false;
    // Replaces any Helpfile set before, such as the PHP manual of a document.
    router->Helpfile = ProgramHelpBook();
    return router->HelpContents();
}
