// The IDE's print and export commands: [Print] read at start, the page setup dialog storing and
// showing its values, printing the active document to a PDF file through the print dialog, the
// print preview inside the main window, and the export dialog.

#include "src/run/ShellTestSupport.h"

#include "print/zuExportForm.h"
#include "print/zuPageSetupForm.h"
#include "print/zuPrintPreviewForm.h"

#include "ExLib/run/buttons/ExSpeedButton.h"
#include "ExLib/run/colors/ExOfficeColorButton.h"
#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/edits/ExSpinEdit.h"
#include "ExLib/run/graphics/ExWizardHeader.h"

#include "SrcEdit/Source/print/SrcEditPrint.h"

#include "support/ConsumerTools.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <QToolButton>

namespace {

// Drives the IDE's print and export actions through Form and checks what they leave in
// Form->CodePrint, the settings file, PDF files and exported files. OnDialog sets Form->ModalHook
// to a typed body; when an action opens its modal dialog, the hook casts it to the expected type,
// lets the body fill in and inspect the dialog, and returns the body's value as the dialog's
// result. Every test calls Start first and, where a document is needed, opens one built by
// PhpLines or a one-line page. The hook is always set before the action is triggered. PDF output
// is read back with PdfPageCount and PdfText.
struct PrintCommandsTest : ShellTest {
    // Answers the next modal dialog of type T with `body`, which returns the dialog's result.
    template <class T>
    void OnDialog(std::function<int(T&)> body)
    {
        // body is copied into the hook, so it outlives this call. Bodies that capture locals by
        // reference rely on the action being triggered within the same block, which every test
        // here does.
        Form->ModalHook = [body](QDialog& dialog) {
            auto* typed = dynamic_cast<T*>(&dialog);
            // A dialog of another type is recorded as a non-fatal failure and rejected, so the
            // action sees a cancel and the test goes on to its later checks.
            if (!typed) {
                ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
                return int(QDialog::Rejected);
            }
            return body(*typed);
        };
    }
};

std::string PhpLines(int count)
{
    std::string text = "<?php\n";
    for (int i = 1; i <= count; ++i)
        text += "echo \"line " + std::to_string(i) + "\";\n";
    return text + "?>\n";
}

} // namespace

// The header and footer bands: a click on a box's "$" button drops down the macro menu, whose
// entry goes in at the caret; the colour buttons carry the band's colours there and back.
TEST_F(PrintCommandsTest, PageSetupMacroButtonsDropDownTheMacrosAndColourButtonsKeepTheBandsColours)
{
    Start();
    OnDialog<TPageSetupForm>([this](TPageSetupForm& dialog) {
        dialog.show();
        // Lets the freshly shown dialog handle its pending events before the colour is read and
        // the box is clicked.
        QApplication::processEvents();
        // The header's shadow colour button starts from the shaded colour of CodePrint's header.
        EXPECT_EQ(dialog.HeaderControls.ShadowColor->SelectedColor(), Form->CodePrint->Header().ShadedColor());
        QLineEdit* right = dialog.FooterControls.Texts[2];
        // Clicking the footer's third box makes it the current box. The checks below expect its
        // "$" button to be enabled while the first footer button stays disabled.
        QTest::mouseClick(right, Qt::LeftButton);
        right->setText(QStringLiteral("p. "));
        TExSpeedButton* insert = dialog.FooterControls.Inserts[2];
        EXPECT_TRUE(insert->isEnabled());
        EXPECT_FALSE(dialog.FooterControls.Inserts[0]->isEnabled());
        QStringList entries;
        // Queued with a zero delay so that it runs once the click below has opened the macro menu
        // as the active popup. It records the entries, triggers the second one and closes the
        // menu. If no QMenu is active it does nothing, and the check on the entries fails.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* entry : menu->actions())
                entries << entry->text();
            menu->actions().value(1)->trigger();
            menu->close();
        });
        QTest::mouseClick(insert, Qt::LeftButton, {}, QPoint(5, 5));
        QApplication::processEvents();
        EXPECT_EQ(entries, (QStringList{"Title", "Page Number", "Total Page Count", "Date", "Time"}));
        // setText leaves the caret at the end of "p. ", so the chosen entry's $PAGENUM$ goes in
        // after it.
        EXPECT_EQ(right->text(), "p. $PAGENUM$");

        dialog.HeaderControls.LineColor->SetSelectedColor(clRed);
        dialog.FooterControls.ShadowColor->SetSelectedColor(clYellow);
        // Screenshots of both tabs are saved only when that environment variable names a folder;
        // the bands tab is index 1 and the margins tab index 0.
        if (const char* folder = std::getenv("ZENTU_SHOTS")) {
            auto* tabs = dialog.findChild<QTabWidget*>();
            tabs->setCurrentIndex(1);
            dialog.grab().save(QString::fromUtf8(folder) + QStringLiteral("/page-setup-bands.png"));
            tabs->setCurrentIndex(0);
            dialog.grab().save(QString::fromUtf8(folder) + QStringLiteral("/page-setup-margins.png"));
        }
        // The checks after the trigger read what Apply put into CodePrint. Only the footer's right
        // box holds text, which is why the footer has a single item.
        dialog.Apply();
        return int(QDialog::Accepted);
    });
    Form->acPageSetup->trigger();
    EXPECT_EQ(Form->CodePrint->Header().LineColor(), clRed);
    EXPECT_EQ(Form->CodePrint->Footer().ShadedColor(), clYellow);
    ASSERT_EQ(Form->CodePrint->Footer().TextItemCount(), 1);
    EXPECT_EQ(Form->CodePrint->Footer().TextItemAt(0).ItemText, "p. $PAGENUM$");

    // Reopening and rejecting the dialog checks that both colour buttons are filled back from
    // CodePrint.
    OnDialog<TPageSetupForm>([](TPageSetupForm& dialog) {
        EXPECT_EQ(dialog.HeaderControls.LineColor->SelectedColor(), clRed);
        EXPECT_EQ(dialog.FooterControls.ShadowColor->SelectedColor(), clYellow);
        return int(QDialog::Rejected);
    });
    Form->acPageSetup->trigger();
}

// The six "$" buttons are the library's speed buttons, 23 x 22, picture left of the caption,
// new-style border over the band's background; they share one macro menu and carry the numbers
// 0 to 5, the header's first.
TEST_F(PrintCommandsTest, PageSetupsSixMacroButtonsShareOneMenuAndAreNumberedHeaderFirst)
{
    Start();
    OnDialog<TPageSetupForm>([](TPageSetupForm& dialog) {
        // Header buttons are gathered before footer buttons, so position i is 0 to 2 for the
        // header and 3 to 5 for the footer, and each Tag must equal its position.
        std::vector<TExSpeedButton*> buttons;
        for (TPageSetupForm::TBandControls* band : {&dialog.HeaderControls, &dialog.FooterControls})
            for (TExSpeedButton* button : band->Inserts)
                buttons.push_back(button);
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(i);
            TExSpeedButton& button = *buttons[i];
            EXPECT_EQ(button.Tag, static_cast<std::intptr_t>(i));
            EXPECT_EQ(button.size(), QSize(23, 22));
            EXPECT_EQ(button.Layout(), TButtonLayout::blGlyphLeft);
            EXPECT_EQ(button.Style(), TButtonStyle::bsNew);
            EXPECT_TRUE(button.Transparent());
            EXPECT_EQ(button.DropDownMenu(), buttons[0]->DropDownMenu());
            EXPECT_EQ(button.Caption(), "$");
        }
        // Without this check, six null menus would also pass the shared-menu check above.
        EXPECT_NE(buttons[0]->DropDownMenu(), nullptr);
        return int(QDialog::Rejected);
    });
    Form->acPageSetup->trigger();
}

// The preview's first and last tool bar buttons are flat library buttons bound to Print and
// Close: they take the actions' captions and hints, and a click runs the action.
TEST_F(PrintCommandsTest, ThePreviewsPrintAndCloseButtonsRunTheirActions)
{
    Start();
    // Ten lines are enough for the preview to open; the buttons are then read from its tool bar.
    Open(WriteWork("page.php", PhpLines(10)));
    Form->acPrintPreview->trigger();
    TPrintPreviewForm* preview = Form->PrintPreviewForm;
    ASSERT_NE(preview, nullptr);
    auto* bar = preview->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> items = bar->actions();
    ASSERT_FALSE(items.isEmpty());
    // The first and last tool bar actions must be the widgets of the print and close buttons.
    EXPECT_EQ(bar->widgetForAction(items.first()), preview->PrintButton);
    EXPECT_EQ(bar->widgetForAction(items.last()), preview->CloseButton);
    for (TExSpeedButton* button : {preview->PrintButton, preview->CloseButton}) {
        EXPECT_EQ(button->size(), QSize(60, 22));
        EXPECT_TRUE(button->Flat());
        EXPECT_TRUE(button->Transparent());
    }
    EXPECT_EQ(preview->PrintButton->Action(), preview->actPrint);
    EXPECT_EQ(preview->PrintButton->Caption(), "Print");
    EXPECT_FALSE(preview->PrintButton->Glyph().isNull());
    EXPECT_EQ(preview->PrintButton->MenuPosition, TExDropDownMenuPos::dmpRight);
    EXPECT_EQ(preview->PrintButton->Spacing(), 6);
    // Setting the action's tool tip afterwards must show in the button's Hint, so the button has
    // to follow later changes to its action.
    preview->actPrint->setToolTip(QStringLiteral("Print (Office)"));
    EXPECT_EQ(preview->PrintButton->Hint(), "Print (Office)");
    EXPECT_EQ(preview->CloseButton->Action(), preview->actClose);
    EXPECT_EQ(preview->CloseButton->Caption(), "Close");
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        bar->grab().save(QString::fromUtf8(folder) + QStringLiteral("/print-preview-bar.png"));

    // (30, 11) is the centre of the 60 x 22 button.
    QTest::mouseClick(preview->CloseButton, Qt::LeftButton, {}, QPoint(30, 11));
    // Flush runs before the checks, and the preview is expected to be gone and preview mode left
    // only after it.
    Flush();
    EXPECT_EQ(Form->PrintPreviewForm, nullptr);
    EXPECT_FALSE(Form->PreviewMode());
}

// The margin boxes take numbers with two decimals from 0 to 65535, keep quiet about other
// characters, and stay as typed when the unit is the same.
TEST_F(PrintCommandsTest, PageSetupMarginBoxesTakeNumbersUpTo65535)
{
    Start();
    OnDialog<TPageSetupForm>([](TPageSetupForm& dialog) {
        dialog.show();
        TExSpinEdit* top = dialog.MarginTop;
        // vtFloat lets the box hold the fraction that is checked next.
        EXPECT_EQ(top->ValueType(), TValueType::vtFloat);
        EXPECT_FALSE(top->BeepOnError());
        EXPECT_TRUE(top->ClipboardCommands().Empty());
        top->setFocus();
        top->selectAll();
        // "12x.5" is typed over the selected text; the x is refused, which leaves 12.5.
        QTest::keyClicks(top, "12x.5");
        EXPECT_FALSE(top->text().contains(QLatin1Char('x'))) << "a letter is refused";
        EXPECT_DOUBLE_EQ(top->Value(), 12.5);
        top->selectAll();
        QTest::keyClicks(top, "99999");
        // Tab moves the focus out of the box, and only after leaving it is 99999 expected to read
        // 65535.
        QTest::keyClick(top, Qt::Key_Tab);
        EXPECT_DOUBLE_EQ(top->Value(), 65535);
        return int(QDialog::Rejected);
    });
    Form->acPageSetup->trigger();
}

TEST_F(PrintCommandsTest, PrintSettingsAreReadAtStart)
{
    // The settings are written before Start because they are read as the shell starts. MUnit 2
    // comes out as inches.
    Setting("Print", "PLineNumbers", "1");
    Setting("Print", "PWrapped", "0");
    Setting("Print", "MUnit", "2");
    Setting("Print", "MTop", "1");
    Setting("Print", "HString", "$TITLE$\\.1\\.0\\.-13\\.Arial\\.0\\.96\\.10\\.0\\.1\\.0");
    Setting("Print", "HBox", "1");
    Setting("Print", "FLine", "0");
    Start();
    TSrcEditPrint& print = *Form->CodePrint;
    EXPECT_TRUE(print.LineNumbers);
    EXPECT_FALSE(print.Wrap);
    EXPECT_TRUE(print.Highlight);
    EXPECT_EQ(print.Margins().UnitSystem(), usInch);
    // Switching the unit converts the stored margins: MTop 1 inch times 25.4 gives the 25.4
    // checked next, while Left was never set and stays at 25.
    print.Margins().SetUnitSystem(usMM);
    EXPECT_DOUBLE_EQ(print.Margins().Top(), 25.4);
    EXPECT_DOUBLE_EQ(print.Margins().Left(), 25) << "a missing key keeps the component's value";
    ASSERT_EQ(print.Header().TextItemCount(), 1);
    EXPECT_EQ(print.Header().TextItemAt(0).ItemText, "$TITLE$");
    // The header's frame types include ftBox from HBox 1; with FLine 0 and no footer box, the
    // footer has no frame types.
    EXPECT_EQ(print.Header().FrameTypes(), (TFrameTypes{ftLine, ftBox}));
    EXPECT_EQ(print.Footer().FrameTypes(), TFrameTypes{});
}

TEST_F(PrintCommandsTest, ThePrintEngineWaitsForTheFirstPrintCommand)
{
    // why: making it asks the printing system for its printers, which a start need not pay for.
    Setting("Print", "PLineNumbers", "1");
    Start();
    // CodePrint is made on demand: not at start and not when a document is opened, but on the
    // first preview.
    EXPECT_FALSE(Form->CodePrint.Made());
    Open(WriteWork("page.php", PhpLines(3)));
    EXPECT_FALSE(Form->CodePrint.Made()) << "opening a document made it";
    Form->acPrintPreview->trigger();
    ASSERT_TRUE(Form->CodePrint.Made());
    EXPECT_TRUE(Form->CodePrint->LineNumbers) << "[Print] is read as it is made";
    // The address of the made object is kept to show that the second preview reuses it.
    TSrcEditPrint* const made = &*Form->CodePrint;
    Form->ClosePrintPreview();
    Form->acPrintPreview->trigger();
    EXPECT_EQ(&*Form->CodePrint, made) << "made once";
    Form->ClosePrintPreview();
}

TEST_F(PrintCommandsTest, PageSetupStoresTheBandsAndShowsThemAgain)
{
    Start();
    OnDialog<TPageSetupForm>([](TPageSetupForm& dialog) {
        // Boxes 0 and 2 of a band are stored as left- and right-justified items. The footer's
        // middle box checks that slashes and backslashes survive the round trip.
        dialog.HeaderControls.Texts[0]->setText("$TITLE$");
        dialog.HeaderControls.Texts[2]->setText("Page $PAGENUM$ of $PAGECOUNT$");
        dialog.FooterControls.Texts[1]->setText("a/b\\c");
        dialog.FooterControls.Box->setChecked(true);
        dialog.PrintLineNumbers->setChecked(true);
        dialog.MarginTop->SetValue(30);
        dialog.Apply();
        return int(QDialog::Accepted);
    });
    Form->acPageSetup->trigger();
    TIniFileEx& ini = *SettingsFile;
    THeader stored;
    // A fresh THeader parses what was written to the settings file, so this checks the stored
    // string rather than CodePrint.
    stored.LoadItemsFromText(ini.ReadString("Print", "HString", ""));
    ASSERT_EQ(stored.TextItemCount(), 2);
    EXPECT_EQ(stored.TextItemAt(0).ItemAlignment, taLeftJustify);
    EXPECT_EQ(stored.TextItemAt(1).ItemAlignment, taRightJustify);
    EXPECT_EQ(stored.TextItemAt(1).LineNo, 1);
    EXPECT_EQ(ini.ReadString("Print", "FBox", ""), "1");
    EXPECT_EQ(ini.ReadString("Print", "PLineNumbers", ""), "1");
    // The default of 0 makes a missing key fail against 30.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Print", "MTop", 0), 30);
    EXPECT_TRUE(Form->CodePrint->LineNumbers);

    OnDialog<TPageSetupForm>([](TPageSetupForm& dialog) {
        EXPECT_EQ(dialog.HeaderControls.Texts[0]->text(), "$TITLE$");
        EXPECT_EQ(dialog.HeaderControls.Texts[2]->text(), "Page $PAGENUM$ of $PAGECOUNT$");
        EXPECT_EQ(dialog.FooterControls.Texts[1]->text(), "a/b\\c");
        // On reopening, the first header box is current and only its "$" button is enabled, so
        // InsertMacro appends $DATE$ at the end of that box.
        EXPECT_EQ(dialog.CurrentBox(), dialog.HeaderControls.Texts[0]);
        EXPECT_TRUE(dialog.HeaderControls.Inserts[0]->isEnabled());
        EXPECT_FALSE(dialog.HeaderControls.Inserts[1]->isEnabled());
        dialog.InsertMacro("$DATE$");
        EXPECT_EQ(dialog.HeaderControls.Texts[0]->text(), "$TITLE$$DATE$");
        // Index 2 switches the units; the stored 30 millimetres becomes 30 / 25.4 = 1.181, shown
        // as 1.18.
        dialog.Units->setCurrentIndex(2);
        EXPECT_EQ(dialog.MarginTop->text(), "1.18");
        // The boxes are cleared and the dialog rejected. The checks that follow show CodePrint
        // keeping its two header items and millimetres.
        dialog.HeaderControls.Texts[0]->clear();
        dialog.HeaderControls.Texts[2]->clear();
        return int(QDialog::Rejected);
    });
    Form->acPageSetup->trigger();
    EXPECT_EQ(Form->CodePrint->Header().TextItemCount(), 2) << "Cancel changes nothing";
    EXPECT_EQ(Form->CodePrint->Margins().UnitSystem(), usMM);
}

TEST_F(PrintCommandsTest, PrintWritesTheChosenPagesToAPdfFile)
{
    Start();
    Open(WriteWork("page.php", PhpLines(150)));
    // The items are added straight onto CodePrint. With line numbers on, each printed line starts
    // with its number and a colon.
    Form->CodePrint->Header().AddTextItem("$TITLE$", nullptr, 1, taLeftJustify);
    Form->CodePrint->Footer().AddTextItem("$PAGENUM$ of $PAGECOUNT$", nullptr, 1, taRightJustify);
    Form->CodePrint->LineNumbers = true;
    const std::string pdf = Work("page.pdf");
    // The dialog's defaults are checked first: all pages, from 1 to at least 2. The printer is
    // then pointed at a PDF file at 300 dpi, and pages 2 to 3 are chosen.
    OnDialog<QPrintDialog>([&](QPrintDialog& dialog) {
        EXPECT_EQ(dialog.printRange(), QAbstractPrintDialog::AllPages);
        EXPECT_EQ(dialog.minPage(), 1);
        EXPECT_GE(dialog.maxPage(), 2);
        QPrinter* printer = dialog.printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        printer->setResolution(300);
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
        dialog.setFromTo(2, 3);
        return int(QDialog::Accepted);
    });
    Form->acPrint->trigger();
    // Pages 2 and 3 give a two-page file.
    ASSERT_EQ(PdfPageCount(pdf), 2);
    const std::string text = PdfText(pdf, 1, 1);
    // When printing through the print dialog, the title is the full path, unlike the preview's
    // print further down.
    EXPECT_NE(text.find(Work("page.php")), std::string::npos) << text;
    EXPECT_NE(text.find("2 of " + std::to_string(Form->CodePrint->TotalPages())), std::string::npos) << text;
    // PageStarts()[1] is where the second page starts, and the +1 turns it into the printed line
    // number, so a start of 60 expects "61: echo".
    const int first = Form->CodePrint->PageStarts()[1] + 1;
    EXPECT_NE(text.find(std::to_string(first) + ": echo"), std::string::npos) << text;
}

TEST_F(PrintCommandsTest, ThePrintHoldsThePagesThePreviewShowsAndThePreviewsPrintPrintsThemAll)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("page.php", PhpLines(400)));
    // An editor font of its own: the header and the footer take it in the preview.
    TFont font;
    // The font is copied from the editor's font so that only its name and size differ.
    font.Assign(document->Editor()->Font());
    font.SetName("DejaVu Sans Mono");
    font.SetSize(16);
    document->Editor()->SetFont(font);
    Form->CodePrint->Header().AddTextItem("$TITLE$", nullptr, 1, taLeftJustify);
    Form->CodePrint->Footer().AddTextItem("$PAGENUM$ of $PAGECOUNT$", nullptr, 1, taRightJustify);
    // The output format is set to PDF once. The dialog print and the preview print both use this
    // printer, each with its own file name.
    QPrinter& printer = *Form->CodePrint->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);

    // The print dialog's print first, then the preview: both lay out the same pages.
    const std::string printed = Work("printed.pdf");
    OnDialog<QPrintDialog>([&](QPrintDialog& dialog) {
        dialog.printer()->setOutputFileName(QString::fromStdString(printed));
        return int(QDialog::Accepted);
    });
    Form->acPrint->trigger();
    // The page count of the dialog print must match the preview's total.
    const int printedPages = PdfPageCount(printed);
    Form->acPrintPreview->trigger();
    TPrintPreviewForm* preview = Form->PrintPreviewForm;
    ASSERT_NE(preview, nullptr);
    const int shown = preview->PreviewPanel->PageTotal();
    ASSERT_GE(shown, 2);
    EXPECT_EQ(printedPages, shown);

    // The preview's Print prints every page as shown, titled with the file name, without a dialog.
    Form->ModalHook = [](QDialog& dialog) {
        ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
        return int(QDialog::Rejected);
    };
    const std::string fromPreview = Work("preview.pdf");
    // With no dialog to set it, the output file is set directly on the shared printer.
    printer.setOutputFileName(QString::fromStdString(fromPreview));
    preview->actPrint->trigger();
    EXPECT_EQ(PdfPageCount(fromPreview), shown);
    const std::string text = PdfText(fromPreview, 1, 1);
    EXPECT_NE(text.find("page.php"), std::string::npos) << text;
    // The full path must be absent from the text.
    EXPECT_EQ(text.find(Work("page.php")), std::string::npos) << "the file name, not the path: " << text;
    preview->actClose->trigger();
    Flush();
}

TEST_F(PrintCommandsTest, ThePreviewFillsTheWindowPagesZoomsAndCloses)
{
    Start();
    Open(WriteWork("page.php", PhpLines(150)));
    Form->acPrintPreview->trigger();
    TPrintPreviewForm* preview = Form->PrintPreviewForm;
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(Form->PreviewMode());
    EXPECT_TRUE(preview->isVisible());
    // The title is the file name alone.
    EXPECT_EQ(Form->CodePrint->Title, "page.php");
    const int total = preview->PreviewPanel->PageTotal();
    ASSERT_GE(total, 2);
    EXPECT_EQ(preview->StatusText(), "Page: 1 / " + std::to_string(total));
    preview->actNextPage->trigger();
    EXPECT_EQ(preview->StatusText(), "Page: 2 / " + std::to_string(total));
    // Moving next from the last page stays on the last page.
    preview->actLastPage->trigger();
    preview->actNextPage->trigger();
    EXPECT_EQ(preview->PreviewPanel->ShownPage(), total);

    QWidget* page = preview->PreviewPanel->viewport();
    // The first left click switches to user scaling. Three more left clicks give 200, 400 and 400,
    // so 400 is the top. Five right clicks then halve the scale to 200, 100, 50, 25 and 25, so 25
    // is the bottom.
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_EQ(preview->PreviewPanel->ScaleMode(), pscUserScaled);
    std::vector<int> percents;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(page, Qt::LeftButton);
        percents.push_back(preview->PreviewPanel->ScalePercent());
    }
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(page, Qt::RightButton);
        percents.push_back(preview->PreviewPanel->ScalePercent());
    }
    EXPECT_EQ(percents, (std::vector<int>{200, 400, 400, 200, 100, 50, 25, 25}));

    // Page setup opened from the preview: a top margin of 150 leaves less room on each page, so
    // the preview must end up with more pages.
    OnDialog<TPageSetupForm>([](TPageSetupForm& dialog) {
        dialog.MarginTop->SetValue(150);
        dialog.Apply();
        return int(QDialog::Accepted);
    });
    preview->actPageSetup->trigger();
    EXPECT_GT(preview->PreviewPanel->PageTotal(), total) << "larger margins, more pages";

    // While the preview is showing, closing the main window is refused and only ends the preview.
    EXPECT_FALSE(Form->close()) << "closing the window only leaves the preview";
    Flush();
    EXPECT_EQ(Form->PrintPreviewForm, nullptr);
    EXPECT_FALSE(Form->PreviewMode());
    // When opened again and closed through its own Close action, the preview goes away in the same
    // way.
    Form->acPrintPreview->trigger();
    ASSERT_NE(Form->PrintPreviewForm, nullptr);
    Form->PrintPreviewForm->actClose->trigger();
    Flush();
    EXPECT_EQ(Form->PrintPreviewForm, nullptr);
    EXPECT_FALSE(Form->PreviewMode());
}

TEST_F(PrintCommandsTest, TheExportHeaderShowsTheHintOfTheFieldThatGetsTheFocus)
{
    Start();
    Open(WriteWork("page.php", "<?php echo 1; ?>\n"));
    OnDialog<TExportForm>([&](TExportForm& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // The header panel's first caption is the dialog's title, and the panel is 60 high.
        EXPECT_EQ(dialog.HeaderPanel->Captions()[0], "Export Syntax Highlighted Code");
        EXPECT_EQ(dialog.HeaderPanel->height(), 60);
        // The clipboard box is clicked and focused, and the header's first comment then shows that
        // box's hint.
        QTest::mouseClick(dialog.ckClipboard, Qt::LeftButton);
        dialog.ckClipboard->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(dialog.HeaderPanel->Comments()[0], "Export syntax highlighted code to clipboard");
        if (const char* folder = std::getenv("ZENTU_SHOTS"))
            dialog.grab().save(QString::fromUtf8(folder) + QStringLiteral("/export.png"));
        return int(QDialog::Rejected);
    });
    Form->acExport->trigger();
}

TEST_F(PrintCommandsTest, ExportWritesTheEditorsTextInTheChosenFormat)
{
    Start();
    Open(WriteWork("page.php", "<?php echo 1; ?>\n"));
    // The typed x appears before the escaped tag in the export, which shows that the editor's
    // unsaved text is exported rather than the file on disk.
    Type("x");
    OnDialog<TExportForm>([&](TExportForm& dialog) {
        // The target name follows the document name with the format's extension: .html by default,
        // .tex at index 2, and .html again at index 0.
        EXPECT_EQ(dialog.edFileName->Text(), Work("page.html"));
        EXPECT_EQ(dialog.cmSyntaxScheme->currentText(), "PHP+HTML+XML+CSS+JS");
        dialog.cmExportFormat->setCurrentIndex(2);
        EXPECT_EQ(dialog.edFileName->Text(), Work("page.tex"));
        dialog.cmExportFormat->setCurrentIndex(0);
        EXPECT_TRUE(dialog.Export());
        return int(QDialog::Accepted);
    });
    Form->acExport->trigger();
    const std::string html = ReadWholeFile(Work("page.html"));
    EXPECT_NE(html.find("<title>Untitled</title>"), std::string::npos) << "the exporters are titled Untitled";
    std::string text;
    bool inTag = false;
    // Drops the tags from <pre> on: '<' starts a tag and '>' ends it, and the '>' itself is
    // skipped, so <b>x</b> yields x. Entities such as &lt; stay as written.
    for (const char c : html.substr(html.find("<pre>"))) {
        inTag = c == '<' ? true : c == '>' ? false : inTag;
        if (!inTag && c != '>')
            text += c;
    }
    EXPECT_NE(text.find("x&lt;?php echo 1; ?&gt;"), std::string::npos) << "the unsaved text is exported: " << html;

    // Because a file already exists at page.rtf, the RTF export asks before overwriting it, and
    // the queued IDNO answer refuses.
    WriteWork("page.rtf", "keep");
    OnDialog<TExportForm>([&](TExportForm& dialog) {
        dialog.cmExportFormat->setCurrentIndex(1);
        Answers = {IDNO};
        EXPECT_FALSE(dialog.Export()) << "No keeps the file and the dialog";
        dialog.ckFile->setChecked(false);
        dialog.ckClipboard->setChecked(true);
        EXPECT_TRUE(dialog.Export()) << "the clipboard alone asks nothing";
        return int(QDialog::Accepted);
    });
    Form->acExport->trigger();
    EXPECT_EQ(ReadWholeFile(Work("page.rtf")), "keep");
    // The clipboard now holds RTF, which begins with {\rtf1.
    EXPECT_EQ(QGuiApplication::clipboard()->text().left(6), "{\\rtf1");
    // The question text is matched in full, including its \r\n line break.
    EXPECT_EQ(Questions.back().Text, "A file named " + Work("page.rtf") + " already exists.\r\nDo you wish to overwrite it?");

    // With neither target checked, Export still succeeds and no file is made.
    OnDialog<TExportForm>([&](TExportForm& dialog) {
        dialog.ckFile->setChecked(false);
        dialog.ckClipboard->setChecked(false);
        EXPECT_TRUE(dialog.Export());
        return int(QDialog::Accepted);
    });
    Form->acExport->trigger();
    EXPECT_FALSE(FileExists(Work("page.tex")));
}

// The target file is chosen through the box's browse button, in a save dialog offering the
// three exporters' filters; typing and the clipboard keys leave the box alone.
TEST_F(PrintCommandsTest, ExportWritesToThePathChosenThroughItsFileNameBox)
{
    Start();
    // The & in the name must survive into the suggested export name a&b.html.
    const std::string document = WriteWork("a&b.php", "<?php echo 1; ?>\n");
    Open(document);
    Dir.Write("elsewhere/.keep", "");
    const std::string target = Dir.File("elsewhere/chosen.html");
    OnDialog<TExportForm>([&](TExportForm& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(dialog.edFileName->ButtonFlat());
        EXPECT_FALSE(dialog.edFileName->AddQuotes);
        const std::string shown = dialog.edFileName->Text();
        EXPECT_EQ(shown, Work("a&b.html"));
        dialog.edFileName->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        // Typing, a paste and a backspace are all sent to the box, and its text must not change.
        QTest::keyClicks(dialog.edFileName, QStringLiteral("typed"));
        QTest::keyClick(dialog.edFileName, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(dialog.edFileName, Qt::Key_Backspace);
        EXPECT_EQ(dialog.edFileName->Text(), shown) << "the box takes no typing";
        QStringList filters;
        bool saving = false;
        // Queued with the dialog as its context so that it runs once the browse click has opened
        // the file dialog. It records whether that dialog saves and which filters it offers, then
        // selects the target and accepts.
        QTimer::singleShot(0, &dialog, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files)
                return;
            saving = files->acceptMode() == QFileDialog::AcceptSave;
            filters = files->nameFilters();
            files->selectFile(QString::fromStdString(target));
            static_cast<QDialog*>(files)->accept();
        });
        QTest::mouseClick(dialog.edFileName->Button(), Qt::LeftButton);
        EXPECT_TRUE(saving);
        EXPECT_EQ(filters.size(), 3) << filters.join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(dialog.edFileName->Text(), target);
        if (const char* folder = std::getenv("ZENTU_SHOTS"))
            dialog.grab().save(QString::fromUtf8(folder) + QStringLiteral("/export-chosen.png"));
        // The export button sets the dialog's result, which the hook returns unchanged.
        QTest::mouseClick(dialog.ExportButton, Qt::LeftButton);
        return dialog.result();
    });
    Form->acExport->trigger();
    const std::string html = ReadWholeFile(target);
    EXPECT_NE(html.find("echo"), std::string::npos) << "nothing exported to the chosen path";
    EXPECT_NE(html.find("<title>Untitled</title>"), std::string::npos) << html.substr(0, 400);
    // The default name beside the document must not have been written.
    EXPECT_FALSE(FileExists(Work("a&b.html"))) << "nothing is written beside the document";

    // a name without a folder lands beside the document, wherever the program was started
    OnDialog<TExportForm>([&](TExportForm& dialog) {
        dialog.show();
        // A bare name with no folder is expected to land in the document's folder, as the check
        // after the trigger shows.
        dialog.edFileName->SetText("relative.html");
        QTest::mouseClick(dialog.ExportButton, Qt::LeftButton);
        return dialog.result();
    });
    Form->acExport->trigger();
    EXPECT_TRUE(FileExists(Work("relative.html")));
}
