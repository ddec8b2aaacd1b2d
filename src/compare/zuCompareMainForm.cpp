// The compare window: its commands, controls and settings, loading files, comparing, options and
// closing.

#include "compare/zuCompareMainForm.h"

#include "compare/CodeEditor.h"
#include "compare/CompareText.h"
#include "compare/DiffUnit.h"
#include "compare/zuCompareSelectForm.h"
#include "compare/zuCompareWidgets.h"
#include "common/zuFontChoice.h"

#include "app/zuActionImages.h"
#include "settings/zuSettings.h"

#include "utility/UclDateUtils.h"

#include "Platform/controls/ControlFont.h"
#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>

#include <optional>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Actions are made first because CreateControls and CreateMenus use them; ReadSettings comes last
// because it touches panes, color panels and acSplitHorizontally.
TCompareMainForm::TCompareMainForm(QWidget* parent) : QMainWindow(parent)
{
    setWindowFlag(Qt::Window);
    // The files compared are mostly open in the editor too: the window stays in front of it.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Qt deletes the window once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Compare"));
    setObjectName(QStringLiteral("CompareMainForm"));
    FDiff = std::make_unique<TDiff>(nullptr);
    // Passes comparison progress to the status bar.
    FDiff->OnProgress = [this](TObject*, int percent) { ShowProgress(percent); };
    CreateActions();
    CreateControls();
    CreateMenus();
    for (TAction* action : {acCompare, acCancelCompare, acSaveFile1, acSaveFile2, acSaveReport, acCopyRight,
                            acCopyLeft, acNextDiff, acPrevDiff})
        action->SetEnabled(false);
    ReadSettings();
}

TCompareMainForm::~TCompareMainForm() = default;

// ---- construction

TAction* TCompareMainForm::AddAction(const char* name, const char* caption, TShortCut shortCut,
                                     std::function<void()> handler)
{
    // The window owns the action. Adding it to the window keeps its shortcut active in the window,
    // and a null handler leaves OnExecute unset.
    auto* action = new TAction(name, caption, shortCut, this);
    if (handler)
        action->OnExecute = [handler](TObject*) { handler(); };
    addAction(action);
    return action;
}

void TCompareMainForm::CreateActions()
{
    const TShiftState ctrl{ssCtrl};
    const TShiftState ctrlShift{ssCtrl, ssShift};
    const TShiftState ctrlAlt{ssCtrl, ssAlt};
    acNewCompare = AddAction("acNewCompare", "&New Comparison...", scNone, [this] { NewComparison(); });
    acCompare = AddAction("acCompare", "&Compare", ShortCut(VK_F9, {}), [this] { Compare(); });
    acCancelCompare = AddAction("acCancelCompare", "Cancel C&ompare", ShortCut(VK_ESCAPE, {}), [this] { CancelCompare(); });
    acSaveFile1 = AddAction("acSaveFile1", "Save File&1", scNone, [this] { SaveFile(0); });
    acSaveFile2 = AddAction("acSaveFile2", "Save File&2", scNone, [this] { SaveFile(1); });
    acSaveReport = AddAction("acSaveReport", "Save &Report As...", scNone, [this] { SaveReport(); });
    acExit = AddAction("acExit", "E&xit", scNone, [this] { close(); });
    // Escape cancels a comparison under way (its action's key) and otherwise leaves the window
    // as Exit does; only one of the two listens at a time, or the key would reach neither.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, acExit, &QAction::trigger);
    // Starts enabled because Cancel Compare is disabled until a comparison begins.
    escape->setEnabled(!acCancelCompare->isEnabled());
    connect(acCancelCompare, &QAction::enabledChanged, escape, [escape](bool enabled) { escape->setEnabled(!enabled); });

    // why: one plain call each; a call through a pointer to a member function inside these
    // handlers was instrumented as if the closure were the window, and the first edit command
    // aborted the program in checked builds.
    acUndo = AddAction("acUndo", "&Undo", ShortCut('Z', ctrl), [this] {
        // FActivePane is null until a file is loaded or a pane gets focus.
        if (FActivePane)
            FActivePane->Undo();
    });
    acRedo = AddAction("acRedo", "&Redo", ShortCut('Z', ctrlShift), [this] {
        if (FActivePane)
            FActivePane->Redo();
    });
    acCut = AddAction("acCut", "C&ut", ShortCut('X', ctrl), [this] {
        if (FActivePane)
            FActivePane->CutToClipboard();
    });
    acCopy = AddAction("acCopy", "C&opy", ShortCut('C', ctrl), [this] {
        if (FActivePane)
            FActivePane->CopyToClipboard();
    });
    acPaste = AddAction("acPaste", "&Paste", ShortCut('V', ctrl), [this] {
        if (FActivePane)
            FActivePane->PasteFromClipboard();
    });
    acCopyRight = AddAction("acCopyRight", "Copy Block &Right", ShortCut('R', ctrlAlt), [this] { CopyBlock(0); });
    acCopyLeft = AddAction("acCopyLeft", "Copy Block &Left", ShortCut('L', ctrlAlt), [this] { CopyBlock(1); });
    acNextDiff = AddAction("acNextDiff", "Goto &Next Difference", ShortCut('N', ctrl), [this] { NextDifference(); });
    acPrevDiff = AddAction("acPrevDiff", "Goto &Previous Difference", ShortCut('P', ctrl), [this] { PreviousDifference(); });

    // The ignore options have no handler; Compare reads their checked state when it hashes the
    // lines.
    acIgnoreBlanks = AddAction("acIgnoreBlanks", "Ignore &Blanks", scNone, nullptr);
    acIgnoreBlanks->SetChecked(false);
    acIgnoreCase = AddAction("acIgnoreCase", "Ignore &Case", scNone, nullptr);
    acIgnoreCase->SetChecked(false);
    // Changing this option lays the rows out again at once when a comparison is shown.
    acDiffOnly = AddAction("acDiffOnly", "Show Differences Only", scNone, [this] {
        if (FComparisonShown)
            FillPanes();
    });
    acDiffOnly->SetChecked(false);
    acSplitHorizontally = AddAction("acSplitHorizontally", "Split &Horizontally", ShortCut('H', ctrl),
                                    [this] { SetHorizontal(acSplitHorizontally->isChecked()); });
    acSplitHorizontally->SetChecked(false);
    acAddColor = AddAction("acAddColor", "Line &Added Color...", scNone, [this] { ChooseColor(FAddColor); });
    acModColor = AddAction("acModColor", "Line &Modified Color...", scNone, [this] { ChooseColor(FModColor); });
    acDelColor = AddAction("acDelColor", "Line &Deleted Color...", scNone, [this] { ChooseColor(FDelColor); });
    acFont = AddAction("acFont", "&Font...", scNone, [this] { ChooseFont(); });
    acOpen1 = AddAction("acOpen1", "Open 1", scNone, [this] { OpenFile(0); });
    acOpen2 = AddAction("acOpen2", "Open 2", scNone, [this] { OpenFile(1); });

    acCompare->setIcon(ActionImage("view-refresh"));
    acCancelCompare->setIcon(ActionImage("process-stop"));
    acNextDiff->setIcon(ActionImage("go-down"));
    acPrevDiff->setIcon(ActionImage("go-up"));
    acSaveFile1->setIcon(ActionImage("document-save"));
    acSaveFile2->setIcon(ActionImage("document-save"));
    acOpen1->setIcon(ActionImage("document-open"));
    acOpen2->setIcon(ActionImage("document-open"));
    // Runs before CreateControls has made the splitter, and SetHorizontal's splitter check covers
    // that; only the captions and shortcuts are set here.
    SetHorizontal(false);
}

void TCompareMainForm::CreateMenus()
{
    QMenu* action = menuBar()->addMenu(QStringLiteral("&Action"));
    for (TAction* a : {acNewCompare, acCompare, acCancelCompare})
        action->addAction(a);
    action->addSeparator();
    for (TAction* a : {acSaveFile1, acSaveFile2, acSaveReport})
        action->addAction(a);
    action->addSeparator();
    action->addAction(acExit);

    EditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    for (TAction* a : {acUndo, acRedo})
        EditMenu->addAction(a);
    EditMenu->addSeparator();
    for (TAction* a : {acCut, acCopy, acPaste})
        EditMenu->addAction(a);
    EditMenu->addSeparator();
    for (TAction* a : {acCopyRight, acCopyLeft})
        EditMenu->addAction(a);
    EditMenu->addSeparator();
    for (TAction* a : {acNextDiff, acPrevDiff})
        EditMenu->addAction(a);
    // Enables edit commands to match the focused pane each time the menu opens.
    connect(EditMenu, &QMenu::aboutToShow, this, [this] { UpdateEditCommands(); });
    // why: the shortcuts of disabled commands would stay dead until the menu opens again.
    connect(EditMenu, &QMenu::aboutToHide, this, [this] {
        for (TAction* a : {acUndo, acRedo, acCut, acCopy, acPaste})
            a->SetEnabled(true);
    });

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    for (TAction* a : {acIgnoreBlanks, acIgnoreCase, acDiffOnly, acSplitHorizontally})
        options->addAction(a);
    options->addSeparator();
    for (TAction* a : {acAddColor, acModColor, acDelColor, acFont})
        options->addAction(a);

    FToolBar = addToolBar(QStringLiteral("ToolBar"));
    FToolBar->setObjectName(QStringLiteral("CompareToolBar"));
    FToolBar->setMovable(false);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The tool bar's buttons carry captions of their own.
    const auto button = [this](TAction* target, const char* caption, const char* image) {
        auto* entry = new QAction(QString::fromUtf8(caption), FToolBar);
        entry->setIcon(target->icon().isNull() ? ActionImage(image) : target->icon());
        // Copies the enabled, checkable and checked state from the window's action onto the button
        // after every change.
        const auto mirror = [entry, target] {
            entry->setEnabled(target->isEnabled());
            entry->setCheckable(target->isCheckable());
            entry->setChecked(target->isChecked());
        };
        mirror();
        connect(target, &QAction::changed, entry, mirror);
        // Triggering the window's action runs its handler and toggles its check once; mirror then
        // brings the button back in line.
        connect(entry, &QAction::triggered, target, [target] { target->trigger(); });
        FToolBar->addAction(entry);
    };
    button(acCompare, "Compare", "view-refresh");
    button(acCancelCompare, "Cancel Compare", "process-stop");
    FToolBar->addSeparator();
    button(acNextDiff, "Next Different", "go-down");
    button(acPrevDiff, "Prev Different", "go-up");
    FToolBar->addSeparator();
    button(acSplitHorizontally, "Rotate", "object-rotate-right");
}

void TCompareMainForm::CreateControls()
{
    auto* client = new QWidget(this);
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FOverview = new TCompareOverview(client);
    // Reads pane 0's scroll state: first row, visible rows and row count. SyncScroll keeps the
    // other pane at the same first row.
    FOverview->PositionSource = [this] {
        const TCodeEdit& pane = *Pane(0);
        return TCompareOverview::TPosition{pane.FirstRow(), pane.VisibleRows(), pane.Lines().Count()};
    };
    // Stays hidden until a comparison is laid out; LoadFile hides it again.
    FOverview->hide();
    layout->addWidget(FOverview);
    FSplitter = new QSplitter(Qt::Horizontal, client);
    // Neither pane can be dragged down to nothing.
    FSplitter->setChildrenCollapsible(false);
    layout->addWidget(FSplitter, 1);
    for (int side = 0; side < 2; ++side) {
        TSide& s = FSides[side];
        s.Save = side == 0 ? acSaveFile1 : acSaveFile2;
        s.Open = side == 0 ? acOpen1 : acOpen2;
        auto* panel = new QWidget(FSplitter);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The buttons say "Save 1" and "Open 1" (or 2) whatever the menu calls the commands.
        auto* save = new QAction(QStringLiteral("Save %1").arg(side + 1), panel);
        save->setIcon(s.Save->icon());
        connect(save, &QAction::triggered, s.Save, [action = s.Save] { action->trigger(); });
        // The Save button follows its action's enabled state, which SetSideEdited sets.
        connect(s.Save, &QAction::changed, save, [save, action = s.Save] { save->setEnabled(action->isEnabled()); });
        save->setEnabled(false);
        s.Caption = new TCompareCaptionBar(save, s.Open, panel);
        column->addWidget(s.Caption);
        s.Pane = new TCodeEdit(nullptr, panel);
        s.Pane->setObjectName(side == 0 ? QStringLiteral("LeftPane") : QStringLiteral("RightPane"));
        column->addWidget(s.Pane, 1);
        FSplitter->addWidget(panel);
        ConnectPane(side);
    }
    setCentralWidget(client);

    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    const char* captions[3] = {"Inserted", "Modified", "Deleted"};
    for (int i = 0; i < 3; ++i) {
        FColorPanels[i] = new TColorPanel(QString::fromUtf8(captions[i]), bar);
        FColorPanels[i]->setFixedWidth(80);
        bar->addWidget(FColorPanels[i]);
    }
    FStatusLabel = new QLabel(bar);
    bar->addWidget(FStatusLabel, 1);
    SetRowColors(FAddColor, FModColor, FDelColor);
}

void TCompareMainForm::ConnectPane(int side)
{
    TCodeEdit* pane = FSides[side].Pane;
    // Edits by the user mark the side edited; assignments made while FFilling is set do not.
    pane->Lines().OnChange = [this, side](TObject*) {
        if (!FFilling)
            SetSideEdited(side, true);
    };
    pane->OnCaretPtChange = [this](TObject*) { UpdateCopyCommands(); };
    // The row's tag is taken as its line number.
    pane->OnPaintLeftMargin = [this](TObject*, TCanvas& canvas, const TRect& margin, int, int tag) {
        PaintMargin(canvas, margin, tag);
    };
    // Loads the dropped file into the pane's own side and brings the window to the front.
    pane->OnDropFiles = [this, side](TObject*, const std::string& fileName, bool& accepted) {
        LoadFile(side, fileName);
        raise();
        activateWindow();
        accepted = true;
    };
    // Remembers the caret row only if it is on screen, otherwise -1; with the panes in step, the
    // other pane can take the same row.
    pane->OnExit = [this, pane](TObject*) {
        const int row = pane->CaretRow();
        FRememberedRow = row >= pane->FirstRow() && row < pane->FirstRow() + pane->VisibleRows() ? row : -1;
    };
    pane->OnEnter = [this, pane](TObject*) {
        FActivePane = pane;
        // Puts the caret on the row the other pane had when it lost focus, if that row exists
        // here.
        if (FComparisonShown && FRememberedRow >= 0 && FRememberedRow < pane->Lines().Count())
            pane->SetCaretPoint(0, FRememberedRow);
        UpdateCopyCommands();
    };
    pane->OnScroll = [this, side](TObject*) { SyncScroll(side); };
}

void TCompareMainForm::PaintMargin(TCanvas& canvas, const TRect& margin, int lineNumber)
{
    // Filler rows (number 0) get no number.
    if (lineNumber <= 0)
        return;
    QPainter& painter = *canvas.Handle();
    painter.setPen(ToQColor(clWindowText));
    // The width is Right - Left - 2, clamped at 0: a margin from 0 to 40 gives 38 pixels, with the
    // number right-aligned.
    painter.drawText(QRect(margin.Left, margin.Top, std::max(0, margin.Right + 2 - 4 - margin.Left), margin.Height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(lineNumber));
}

// ---- settings

void TCompareMainForm::ReadSettings()
{
    // With no settings file, the colors, font, file names and orientation keep their startup
    // values.
    if (!SettingsFile)
        return;
    const TIniFileEx& ini = *SettingsFile;
    SetRowColors(Settings::Compare::AddColor.Read(ini), Settings::Compare::ModColor.Read(ini),
                 Settings::Compare::DelColor.Read(ini));
    TFont font;
    // Starts from pane 0's font, which Font.Read then fills.
    font.Assign(Pane(0)->Font());
    Settings::Compare::Font.Read(ini, font);
    Pane(0)->SetFont(font);
    Pane(1)->SetFont(font);
    FSides[0].FileName = Settings::Compare::File1.Read(ini);
    FSides[1].FileName = Settings::Compare::File2.Read(ini);
    // Triggering the unchecked action checks it and runs its handler, which applies the split.
    if (Settings::Compare::Horizontal.Read(ini))
        acSplitHorizontally->trigger();
}

void TCompareMainForm::WriteSettings()
{
    if (!SettingsFile)
        return;
    TIniFileEx& ini = *SettingsFile;
    // why: each write alone would rewrite the whole file.
    ini.WriteTogether([&] {
        Settings::Compare::AddColor.Write(ini, FAddColor);
        Settings::Compare::ModColor.Write(ini, FModColor);
        Settings::Compare::DelColor.Write(ini, FDelColor);
        Settings::Compare::Font.Write(ini, Pane(0)->Font());
        Settings::Compare::Horizontal.Write(ini, FHorizontal);
        Settings::Compare::File1.Write(ini, FSides[0].FileName);
        Settings::Compare::File2.Write(ini, FSides[1].FileName);
    });
}

void TCompareMainForm::SetRowColors(TColor added, TColor modified, TColor deleted)
{
    FAddColor = added;
    FModColor = modified;
    FDelColor = deleted;
    FColorPanels[0]->SetPanelColor(added);
    FColorPanels[1]->SetPanelColor(modified);
    FColorPanels[2]->SetPanelColor(deleted);
    // Repaints the status bar at once so that the new colors show.
    statusBar()->repaint();
}

// ---- showing, sizing and closing

void TCompareMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FFirstShow) {
        FFirstShow = false;
        // The selection dialog opens only on the first show, after the show event returns.
        // Exceptions are caught here because they would otherwise leave a timer callback.
        QTimer::singleShot(0, this, [this] {
            try {
                NewComparison();
            } catch (...) {
                HandleCurrentException();
            }
        });
    }
}

void TCompareMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    KeepHalves();
}

void TCompareMainForm::KeepHalves()
{
    const int total = FHorizontal ? FSplitter->height() : FSplitter->width();
    // An odd size gives the extra pixel to the second pane: 501 becomes 250 and 251.
    FSplitter->setSizes({total / 2, total - total / 2});
}

void TCompareMainForm::closeEvent(QCloseEvent* event)
{
    if (FComparing) {
        // why: the comparison runs inside this window's handlers; the window goes once it ends.
        FCloseAfterCompare = true;
        // Compare sees FCloseAfterCompare, skips the layout and schedules close() once
        // CompareHashes returns.
        FDiff->RequestCancel();
        event->ignore();
        return;
    }
    try {
        // A failed settings write is reported, but the window still closes.
        WriteSettings();
    } catch (const std::exception& e) {
        if (TApplication* app = Application())
            app->ShowException(e);
    }
    event->accept();
}

int TCompareMainForm::ShowModal(QDialog& dialog)
{
    // When ModalHook is set, it supplies the dialog's result in place of exec().
    return ModalHook ? ModalHook(dialog) : dialog.exec();
}

// ---- status

void TCompareMainForm::SetStatusText(const std::string& text)
{
    // The text is kept as std::string so StatusText returns it without converting back from the
    // label.
    FStatusText = text;
    FStatusLabel->setText(QStr(text));
}

std::string TCompareMainForm::StatusText() const
{
    return FStatusText;
}

void TCompareMainForm::ShowProgress(int percent)
{
    // 42 gives "Approx. 42% complete". The repaint makes it show while the comparison is still
    // running.
    SetStatusText(Format("Approx. %d%% complete", {percent}));
    statusBar()->repaint();
}

void TCompareMainForm::SetSideEdited(int side, bool edited)
{
    TSide& s = FSides[side];
    s.Edited = edited;
    // Save is enabled only while the side has unsaved edits.
    s.Caption->SetBarColor(edited ? EditedCaptionColor : clBtnFace);
    s.Save->SetEnabled(edited);
}

// ---- loading

void TCompareMainForm::NewComparison()
{
    if (FComparing)
        return;
    TCompareSelectForm dialog(FSides[0].FileName, FSides[1].FileName, StartFolder, this);
    // Cancelling the dialog leaves both sides as they were.
    if (ShowModal(dialog) != QDialog::Accepted)
        return;
    // A file that is missing is not loaded, and Compare then uses whatever lines that side already
    // holds; it returns if either side is empty.
    LoadFile(0, dialog.File1());
    LoadFile(1, dialog.File2());
    Compare();
}

void TCompareMainForm::OpenFile(int side)
{
    if (FComparing)
        return;
    const std::string& last = FSides[side].FileName;
    OpenDialog.FileName = last;
    OpenDialog.InitialDir = CompareStartFolder(last, StartFolder);
    if (OpenDialog.Execute(this))
        LoadFile(side, OpenDialog.FileName);
}

void TCompareMainForm::LoadFile(int side, const std::string& fileName)
{
    // why: the running comparison reads the lines of both sides.
    if (FComparing || fileName.empty() || !FileExists(fileName))
        return;
    // why: read to the end, whatever size the file reports (procfs files report none).
    const std::string bytes = ReadFileBytes(fileName);
    TTextEncoding encoding;
    // The detected encoding is stored with the side along with its lines.
    TTextLines lines = SplitFileLines(bytes, encoding);
    // New lines make the shown comparison stale, so the overview, the Shown flags and LaidOut are
    // reset.
    FComparisonShown = false;
    FOverview->hide();
    TSide& s = FSides[side];
    s.Lines = std::move(lines);
    s.LineBreak = FirstLineBreak(bytes);
    s.Encoding = encoding;
    s.Shown.clear();
    s.LaidOut = false;
    {
        // The inner block resets FFilling right after the assignment, so later steps are not
        // affected.
        FFilling = true;
        const struct TEnd {
            bool& Flag;
            ~TEnd() { Flag = false; }
        } end{FFilling};
        s.Pane->Lines().AssignLines(s.Lines);
    }
    s.FileName = fileName;
    FILETIME time;
    // FileTime is 0 when the modification time cannot be read.
    s.FileTime = GetFileLastWriteTime(fileName, time) ? LocalDateTimeOfFileTime(time) : 0;
    s.Caption->SetCaption("  " + fileName);
    // The pane numbers its lines itself until FillPanes lays out a comparison.
    s.Pane->SetAutoLineNum(true);
    SetSideEdited(side, false);
    s.Pane->setFocus();
    FActivePane = s.Pane;
    // Comparing needs lines on both sides.
    acCompare->SetEnabled(!FSides[0].Lines.empty() && !FSides[1].Lines.empty());
    SetStatusText({});
    // These commands need a laid-out comparison, which the new file has replaced.
    for (TAction* action : {acNextDiff, acPrevDiff, acSaveReport, acCopyRight, acCopyLeft})
        action->SetEnabled(false);
}

// ---- comparing

void TCompareMainForm::Compare()
{
    if (FComparing || FSides[0].Lines.empty() || FSides[1].Lines.empty())
        return;
    // Edited panes would be overwritten by the layout. With no Application, or any answer but Yes,
    // the comparison is dropped; No is the default button.
    if (Pane(0)->Lines().Modified() || Pane(1)->Lines().Modified()) {
        TApplication* app = Application();
        const int answer = app ? app->MessageBox("Changes will be lost if you proceed with this compare.\nContinue? ...",
                                                 app->Title, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2)
                               : IDNO;
        if (answer != IDYES)
            return;
    }
    // The panes get the window color, the color FillPanes gives unchanged rows, which the
    // difference stepping skips by comparing row colors with the pane color.
    Pane(0)->SetColor(clWindow);
    Pane(1)->SetColor(clWindow);
    const bool ignoreCase = acIgnoreCase->isChecked();
    const bool ignoreBlanks = acIgnoreBlanks->isChecked();
    // With both options the suffix reads "  (Case Ignored, Blanks Ignored)"; with neither it is
    // empty.
    std::string options = ignoreCase ? "Case Ignored" : "";
    if (ignoreBlanks)
        options += options.empty() ? "Blanks Ignored" : ", Blanks Ignored";
    if (!options.empty())
        options = "  (" + options + ")";
    // Both files are reduced to one hash per line under the chosen options before the diff runs.
    const std::vector<std::uint32_t> hashes1 = HashLines(FSides[0].Lines, ignoreCase, ignoreBlanks);
    const std::vector<std::uint32_t> hashes2 = HashLines(FSides[1].Lines, ignoreCase, ignoreBlanks);

    acCompare->SetEnabled(false);
    acCancelCompare->SetEnabled(true);
    // While this is set, loading files, opening and starting a new comparison all return at once,
    // and closing is deferred.
    FComparing = true;
    bool compared = false;
    try {
        compared = FDiff->CompareHashes(hashes1.data(), hashes2.data(), static_cast<int>(hashes1.size()),
                                        static_cast<int>(hashes2.size()));
    } catch (...) {
        // The flags and commands are restored before the exception goes on, so a later comparison
        // can still start.
        FComparing = false;
        acCompare->SetEnabled(true);
        acCancelCompare->SetEnabled(false);
        throw;
    }
    FComparing = false;
    // A cancelled or failed comparison, or one that ends with a close pending, leaves the panes as
    // loaded.
    if (compared && !FCloseAfterCompare) {
        FComparisonShown = true;
        FillPanes();
        // This gives, for example, "  Changes: 12   (Case Ignored)".
        SetStatusText(Format("  Changes: %d %s", {FDiff->ChangeCount(), options}));
        FOverview->show();
        UpdateMarker();
        // The freshly laid-out panes count as unedited.
        SetSideEdited(0, false);
        SetSideEdited(1, false);
        Pane(0)->setFocus();
        FActivePane = Pane(0);
        for (TAction* action : {acNextDiff, acPrevDiff, acSaveReport})
            action->SetEnabled(true);
        UpdateCopyCommands();
    }
    acCompare->SetEnabled(true);
    acCancelCompare->SetEnabled(false);
    if (FCloseAfterCompare)
        QTimer::singleShot(0, this, [this] { close(); });
}

void TCompareMainForm::CancelCompare()
{
    FDiff->RequestCancel();
    // Only asks the diff to stop; Compare restores the commands when CompareHashes returns.
    SetStatusText("Compare cancelled.");
}

// ---- commands that follow the panes

void TCompareMainForm::UpdateCopyCommands()
{
    const auto changedCaretRow = [this](TCodeEdit* pane) {
        // A pane's copy command is enabled only if the pane has focus, a comparison is shown and
        // the caret is on an added, modified or deleted row.
        if (!FComparisonShown || pane != FActivePane || pane->Lines().Count() == 0)
            return false;
        const int row = pane->CaretRow();
        return row < pane->Lines().Count() && IsChangedColor(pane->Lines().GetLineObj(row).Color);
    };
    acCopyRight->SetEnabled(changedCaretRow(Pane(0)));
    acCopyLeft->SetEnabled(changedCaretRow(Pane(1)));
}

void TCompareMainForm::UpdateEditCommands()
{
    TCodeEdit* pane = FActivePane;
    acUndo->SetEnabled(pane && pane->CanUndo());
    acRedo->SetEnabled(pane && pane->CanRedo());
    acCut->SetEnabled(pane && pane->SelLength() > 0);
    // Copy, like Cut, needs a selection.
    acCopy->SetEnabled(acCut->isEnabled());
    // Paste needs text on the clipboard.
    acPaste->SetEnabled(pane && !QApplication::clipboard()->text().isEmpty());
}

bool TCompareMainForm::IsChangedColor(TColor color) const
{
    return color == FAddColor || color == FModColor || color == FDelColor;
}

// ---- options

void TCompareMainForm::SetHorizontal(bool horizontal)
{
    // Up and Down replace Right and Left as captions and letter keys when the panes are stacked.
    FHorizontal = horizontal;
    acSplitHorizontally->setChecked(horizontal);
    const TShiftState ctrlAlt{ssCtrl, ssAlt};
    if (horizontal) {
        acCopyRight->SetCaption("Copy Block &Down");
        acCopyRight->SetShortCut(ShortCut('D', ctrlAlt));
        acCopyLeft->SetCaption("Copy Block &Up");
        acCopyLeft->SetShortCut(ShortCut('U', ctrlAlt));
    } else {
        acCopyRight->SetCaption("Copy Block &Right");
        acCopyRight->SetShortCut(ShortCut('R', ctrlAlt));
        acCopyLeft->SetCaption("Copy Block &Left");
        acCopyLeft->SetShortCut(ShortCut('L', ctrlAlt));
    }
    // The arrow keys copy toward the other pane in either arrangement.
    acCopyRight->setShortcuts({acCopyRight->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right)});
    acCopyLeft->setShortcuts({acCopyLeft->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left)});
    // The splitter does not exist yet when CreateActions calls this.
    if (!FSplitter)
        return;
    FSplitter->setOrientation(horizontal ? Qt::Vertical : Qt::Horizontal);
    KeepHalves();
    // Brings the caret back into view after the panes change shape.
    if (FActivePane)
        FActivePane->ScrollCaretIntoView();
}

void TCompareMainForm::ChooseColor(TColor& color)
{
    // Works on a copy, so a cancelled choice leaves the color as it was.
    TColor chosen = color;
    bool ok = false;
    // When ColorDialogHook is set, it chooses the color in place of the Qt dialog.
    if (ColorDialogHook) {
        ok = ColorDialogHook(chosen);
    } else {
        const QColor picked = QColorDialog::getColor(ToQColor(color), this);
        ok = picked.isValid();
        if (ok)
            chosen = FromQColor(picked);
    }
    if (!ok)
        return;
    color = chosen;
    // Rows already laid out keep their colors; FillPanes uses the new ones on the next layout.
    SetRowColors(FAddColor, FModColor, FDelColor);
}

void TCompareMainForm::ChooseFont()
{
    TFont font;
    font.Assign(Pane(0)->Font());
    bool ok = false;
    if (FontDialogHook) {
        ok = FontDialogHook(font);
    } else {
        // Offers only monospaced fonts, starting from pane 0's font.
        const std::optional<QFont> picked = ChooseFontDialog(this, font.ToQFont(), QString(), QFontDialog::MonospacedFonts);
        ok = picked.has_value();
        if (ok)
            AssignQFont(font, *picked);
    }
    if (!ok)
        return;
    // Both panes get the same font, which WriteSettings saves from pane 0.
    Pane(0)->SetFont(font);
    Pane(1)->SetFont(font);
}
